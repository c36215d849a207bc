#pragma once

#include <QColor>
#include <QFileInfo>
#include <QImage>
#include <QRect>
#include <QString>

// A picture of four coloured quadrants, so each piece cut for a wall's cell shows which
// quarter it came from: a piece sent to the wrong node has the wrong colour.
namespace QuadrantPicture {

// Quadrant colours: [row][col], top-left, top-right, bottom-left, bottom-right.
inline const QColor kQuadrant[2][2] = {{QColor(255, 0, 0), QColor(0, 255, 0)},
                                       {QColor(0, 0, 255), QColor(255, 255, 0)}};

// Colours within tolerance on every channel (JPEG pieces are not exact).
inline bool near(const QColor &a, const QColor &b, int tolerance = 40)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance &&
           qAbs(a.blue() - b.blue()) <= tolerance;
}

inline QImage image(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 2; ++col) {
            const QRect quarter(col * w / 2, row * h / 2, w / 2 + 1, h / 2 + 1);
            for (int y = quarter.top(); y <= quarter.bottom() && y < h; ++y)
                for (int x = quarter.left(); x <= quarter.right() && x < w; ++x)
                    image.setPixelColor(x, y, kQuadrant[row][col]);
        }
    return image;
}

// The picture as a PNG file in folder (made once per size); its path.
inline QString file(const QString &folder, int w, int h)
{
    const QString path = folder + QStringLiteral("/import_%1x%2.png").arg(w).arg(h);
    if (!QFileInfo::exists(path))
        image(w, h).save(path, "PNG");
    return path;
}

} // namespace QuadrantPicture
