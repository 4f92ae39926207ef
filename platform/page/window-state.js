// placeholder: the window-state page script
