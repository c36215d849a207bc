#pragma once

#include "widgets/myqbutton.h"

// The small button classes that panel pages place. Each keeps the values its page
// element gives it; what a click does is the page's business.

// Moves or adjusts a camera while held: the page sends the control on press and a stop
// on release.
class PtzButton : public MyQButton
{
    Q_OBJECT
public:
    explicit PtzButton(QWidget *parent = nullptr);

    int control = 0;
    int preset = 1;
    int speed = 1;
    // 0: the camera of the wall's selected window; otherwise the current source.
    int classification = 0;
};
