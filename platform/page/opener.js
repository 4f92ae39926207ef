// placeholder: the opener page script
