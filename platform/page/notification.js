// placeholder: the notification page script
