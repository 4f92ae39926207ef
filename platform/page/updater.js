// placeholder: the updater page script
