#pragma once

#include <QPoint>

#include <functional>

// The cursor's global position as the wall views read it when a drag ends (the page
// stack and both drops on the canvas). Tests replace the reader, since a headless
// platform has no real pointer to move. GUI thread only.
namespace WallCursor {

QPoint globalPos();
// An empty function restores QCursor::pos().
void setReader(std::function<QPoint()> reader);

} // namespace WallCursor
