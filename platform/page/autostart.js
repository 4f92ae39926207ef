// placeholder: the autostart page script
