#pragma once

class QMenu;

// Gives every entry of the menu (and of its submenus) an Alt letter, so that a whole month can
// be worked without the mouse. Letters written into an entry's text ("&Nuovo") stay; the others
// get the first free letter that starts a word of their text, else any free letter of it.
void giveMnemonics(QMenu *menu);
