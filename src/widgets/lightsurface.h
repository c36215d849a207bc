#pragma once

#include <QString>
#include <QVariant>
#include <QWidget>

// The style sheet gives every text light colours for the dark panels. A dialog or page
// that paints a light background marks itself here, before its children are shown, and
// the style sheet gives the labels, fields, lists and check boxes inside it dark text.
inline void markLightSurface(QWidget *widget)
{
    widget->setProperty("surface", QStringLiteral("light"));
}
