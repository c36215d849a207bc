#pragma once

// Helpers for tests that grab self-drawn widgets and probe their pixels. Header only,
// since the support library does not link QtWidgets.

#include <QColor>
#include <QCoreApplication>
#include <QImage>
#include <QPalette>
#include <QRect>
#include <QScopedPointer>
#include <QString>
#include <QWidget>

#include <cstdlib>
#include <functional>

// A plain top-level widget filled with one opaque colour, to place a widget on.
inline QWidget *makeBackdrop(const QColor &color, const QSize &size)
{
    auto *backdrop = new QWidget;
    QPalette palette = backdrop->palette();
    palette.setColor(QPalette::Window, color);
    backdrop->setPalette(palette);
    backdrop->setAutoFillBackground(true);
    backdrop->resize(size);
    return backdrop;
}

// A widget of type W on a backdrop of one opaque colour; grab() shows the widget's area
// with the backdrop under it. The test shows the backdrop and waits for it.
template<typename W>
class Staged
{
public:
    Staged(const QColor &color, const QSize &backdropSize, const QRect &geometry)
        : backdrop(makeBackdrop(color, backdropSize)), widget(new W(backdrop.data()))
    {
        widget->setGeometry(geometry);
        backdrop->show();
    }

    QImage grab() const { return backdrop->grab(widget->geometry()).toImage(); }

    QScopedPointer<QWidget> backdrop;
    W *widget;
};

// W counting its paint events, so tests can tell one repaint from none.
template<typename W>
class PaintCounting : public W
{
public:
    using W::W;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        ++paints;
        W::paintEvent(event);
    }
};

// Runs every posted event, paint requests included, so a repaint that was asked for
// has happened when it returns.
inline void flushEvents()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// True when each channel of a and b differs by at most tolerance.
inline bool colorNear(const QColor &a, const QColor &b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
           && std::abs(a.blue() - b.blue()) <= tolerance;
}

// The opaque colour of `over` laid on the opaque `under` with over's alpha.
inline QColor blendOver(const QColor &over, const QColor &under)
{
    const double a = over.alphaF();
    auto mix = [a](int top, int bottom) { return int(top * a + bottom * (1 - a) + 0.5); };
    return QColor(mix(over.red(), under.red()), mix(over.green(), under.green()), mix(over.blue(), under.blue()));
}

// The bounding rectangle of the pixels inside region (the whole image when empty) for
// which isInk holds; an empty rectangle when there are none.
inline QRect inkBounds(const QImage &image, const std::function<bool(const QColor &)> &isInk,
                       QRect region = QRect())
{
    if (region.isEmpty())
        region = image.rect();
    region &= image.rect();
    QRect bounds;
    for (int y = region.top(); y <= region.bottom(); ++y)
        for (int x = region.left(); x <= region.right(); ++x)
            if (isInk(image.pixelColor(x, y)))
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

// The pixels near one colour, as an ink test for inkBounds.
inline std::function<bool(const QColor &)> near(const QColor &color, int tolerance)
{
    return [color, tolerance](const QColor &c) { return colorNear(c, color, tolerance); };
}

// Writes a picture of one solid colour; true when it was saved.
inline bool writeSolidPicture(const QString &path, const QSize &size, const QColor &color)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(color);
    return picture.save(path);
}

// "x,y: #rrggbb" for failure messages.
inline QString describePixel(const QImage &image, const QPoint &at)
{
    return QStringLiteral("%1,%2: %3").arg(at.x()).arg(at.y()).arg(image.pixelColor(at).name());
}
