#pragma once

// Helpers for tests that grab self-drawn widgets and probe their pixels. Header only,
// since the support library does not link QtWidgets.

#include <QColor>
#include <QCoreApplication>
#include <QHash>
#include <QImage>
#include <QPalette>
#include <QRect>
#include <QScopedPointer>
#include <QString>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <vector>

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

// The relative luminance of an opaque colour, as WCAG 2 defines it.
inline double relativeLuminance(const QColor &c)
{
    auto channel = [](int value) {
        const double v = value / 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

// The WCAG 2 contrast ratio of two opaque colours: 1 (none) to 21 (black on white).
inline double contrastRatio(const QColor &a, const QColor &b)
{
    const double la = relativeLuminance(a), lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The most frequent colour of the pixels inside rect.
inline QColor dominantColor(const QImage &image, const QRect &rect)
{
    QHash<QRgb, int> counts;
    const QRect area = rect & image.rect();
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[image.pixel(x, y) | 0xff000000u];
    QRgb best = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            best = it.key();
        }
    return QColor::fromRgb(best);
}

// How well what is drawn in rect stands out: the background is the most frequent colour
// there, the ink the pixel of the highest contrast against it (a glyph's or an outline's
// core, free of edge blending). Returns their contrast ratio.
inline double inkContrast(const QImage &image, const QRect &rect, QColor *background = nullptr, QColor *ink = nullptr)
{
    const QColor back = dominantColor(image, rect);
    const QRect area = rect & image.rect();
    double best = 1;
    QColor bestInk = back;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = QColor::fromRgb(image.pixel(x, y) | 0xff000000u);
            const double ratio = contrastRatio(c, back);
            if (ratio > best) {
                best = ratio;
                bestInk = c;
            }
        }
    if (background)
        *background = back;
    if (ink)
        *ink = bestInk;
    return best;
}

// How well text drawn in rect reads over its strokes, not at its one best pixel: the
// background is the most frequent colour there; the stroke pixels are those whose contrast
// against it reaches at least half way (from 1) to that of the best pixel, so edge blending
// is left out; the figure is the median contrast of the stroke pixels. Thick strokes give
// the full ink's figure; thin one-pixel strokes that mostly fall between pixels and never
// reach their ink give less, as the operator's eye sees them. 1 when nothing is drawn.
inline double glyphCoreContrast(const QImage &image, const QRect &rect, QColor *background = nullptr,
                                QColor *ink = nullptr)
{
    QColor back;
    const double best = inkContrast(image, rect, &back, ink);
    if (background)
        *background = back;
    const QRect area = rect & image.rect();
    std::vector<double> strokes;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const double ratio = contrastRatio(QColor::fromRgb(image.pixel(x, y) | 0xff000000u), back);
            if (ratio > 1 && 2 * ratio >= 1 + best)
                strokes.push_back(ratio);
        }
    if (strokes.empty())
        return 1;
    std::nth_element(strokes.begin(), strokes.begin() + strokes.size() / 2, strokes.end());
    return strokes[strokes.size() / 2];
}
