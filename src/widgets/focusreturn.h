#pragma once

class QApplication;

// On a screen without a window manager (a kiosk PC) nothing gives the keyboard back to the
// window a dialog was opened from once the dialog closes: Escape and every other key then
// reach no window until the operator clicks one. Installed once on the application, this
// hands the activation back to that window whenever a dialog or message box closes while it
// held the keyboard, for every dialog of the program.
void installFocusReturn(QApplication *app);
