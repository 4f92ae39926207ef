// placeholder: the api page script
