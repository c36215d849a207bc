#pragma once

#include <QString>

// A text from outside (a stored or fetched name, a peer's name, a page file's caption) made
// safe to show as a tool tip. Qt takes a tool tip whose first line looks like markup as rich
// text, and its text engine then loads every <img src=...> it names, past any size check.
// A plain text comes back unchanged; one Qt would take as markup comes back escaped inside a
// paragraph that keeps its spaces and line breaks, so it is shown literally.
// Labels that show such texts are set to Qt::PlainText instead.
QString plainToolTip(const QString &text);
