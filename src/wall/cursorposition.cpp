/*
 * Reads the cursor through a replaceable function kept in one static, with QCursor::pos() as the
 * fallback, and centres picture rectangles on that point.
 */
#include "wall/cursorposition.h"

#include <QCursor>

namespace {

std::function<QPoint()> &reader()
{
    static std::function<QPoint()> r;
    return r;
}

} // namespace

QPoint WallCursor::globalPos()
{
    return reader() ? reader()() : QCursor::pos();
}

void WallCursor::setReader(std::function<QPoint()> r)
{
    reader() = std::move(r);
}

QRect WallCursor::pictureRect(QPoint cursor, QSize size)
{
    // A 101 by 50 picture with the cursor at (200, 100) gets its top left corner at (150, 75).
    return QRect(cursor - QPoint(size.width() / 2, size.height() / 2), size);
}

QRect WallCursor::pictureRect(QSize size)
{
    return pictureRect(globalPos(), size);
}
