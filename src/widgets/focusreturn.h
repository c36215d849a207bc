#pragma once

class QApplication;
class QWidget;

// On a screen without a window manager (a kiosk PC) nothing gives the keyboard back to the
// window a dialog was opened from once the dialog closes: Escape and every other key then
// reach no window until the operator clicks one. Installed once on the application, this
// hands the activation back to that window (the one the operator was in when the dialog
// opened) whenever a dialog or message box closes while it held the keyboard, for every
// dialog of the program (the colour chooser, run as a pop-up, too; a box opened while the
// keyboard is still on its way back belongs to that window); a window shown after the
// dialog (one opened as it closed) keeps the top and takes the keyboard instead, and a
// dialog shown again comes on top.
void installFocusReturn(QApplication *app);

// Gives a window just shown the keyboard (raised, and made the active window), as a
// window manager would when a full-screen page takes the place of another: without one
// the keyboard stays on the screen's root until the operator taps a window. Asked again
// when the window comes on the screen, as a request for a window not yet mapped can be
// lost.
void giveKeyboardTo(QWidget *window);
