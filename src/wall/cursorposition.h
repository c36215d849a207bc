#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

#include <functional>

// The cursor's global position as the wall views read it when a drag ends (the page
// stack and both drops on the canvas). Tests replace the reader, since a headless
// platform has no real pointer to move. GUI thread only.
namespace WallCursor {

QPoint globalPos();
// An empty function restores QCursor::pos().
void setReader(std::function<QPoint()> reader);

// Where a dragged picture of this size shows with the cursor at `cursor` (global): centred
// on it, the halves cut toward zero. The page draws its drag picture there and every
// canvas puts the dropped window there, so the window opens where the operator saw the
// picture, whatever the size of the tile it was dragged from.
QRect pictureRect(QPoint cursor, QSize size);
// The same at the cursor's present position.
QRect pictureRect(QSize size);

} // namespace WallCursor
