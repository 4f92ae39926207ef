// placeholder: the deep-link page script
