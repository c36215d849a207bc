#pragma once

#include <QColor>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>

// Turns one line of text into a picture a node overlays on its output: rendered with a
// font file in a given pixel size and colours, then written as a BMP file (wall
// subtitles and corner logos) or as a raw 16-bit pixel file (encoder captions). One
// object per rendering: one render call, then one save call. GUI thread only.
//
// The raw file has no header: width x height little-endian words, rows from the top,
// bit 15 set when alpha is not 0, bits 14-10, 9-5 and 4-0 the LOW five bits of red,
// green and blue (value & 0x1F, not value >> 3). The encoders read it that way.
class CreatTextBmp : public QObject
{
    Q_OBJECT
public:
    explicit CreatTextBmp(QObject *parent = nullptr);

    // The picture takes the size of the text: bounding width + 8 and bounding height,
    // each rounded up to even. Only size.width() is used, as the pixel size. The size is
    // measured first: one larger than bound makes no picture (one log line) and false,
    // the members as they were.
    bool createTextImage(const QString &fontFile, const QSize &size, const QString &text, const QColor &textColor,
                         const QColor &bgColor, const QSize &bound);
    // The picture takes the size of the box, rounded up to even. False (the operator
    // told why) when the pixel size passes 88 % of the box height or the text is taller
    // than the box; nothing is rendered then.
    bool createOsdImage(int boxWidth, int boxHeight, const QString &fontFile, int pixelSize, const QString &text,
                        const QColor &textColor, const QColor &bgColor, bool transparent, int flags);

    // Writes the last rendered picture as BMP; nothing without one. Always 0: callers
    // that must know look for the file.
    int saveBmp(const QString &path);
    // Writes image in the raw 16-bit format. Always 0.
    int saveBinFile(const QImage &image, const QString &path);

    // The raw file's word for one pixel.
    static quint16 rawWord(const QColor &color);
    // The largest pixel size a box of that height takes.
    static int pixelSizeLimit(int boxHeight);

    int width() const { return m_width; }
    int height() const { return m_height; }
    const QImage &image() const { return m_image; }

private:
    int m_width = 0;
    int m_height = 0;
    QImage m_image;
};
