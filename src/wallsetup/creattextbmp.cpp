/*
 * Renders text into a QImage and writes pictures to disk. Both render calls load the font, measure
 * the text and check its size before they replace m_image, so a refused call leaves the previous
 * picture in place. createTextImage fits the picture to the text, while createOsdImage fits the
 * text into a given box. saveBmp writes the picture held in the object, but saveBinFile writes the
 * image it is handed, so a caller passes image() to save the last rendering.
 */
#include "wallsetup/creattextbmp.h"

#include "base/fontcheck.h"
#include "core/globaldata.h"

#include <QDebug>
#include <QFile>
#include <QFontMetrics>
#include <QMessageBox>
#include <QPainter>
#include <QVector>

namespace {

// Adding 1 and clearing the lowest bit turns 7 into 8 and leaves 8 as it is.
int roundUpEven(int n)
{
    return (n + 1) & ~1;
}

// The font of that file in that pixel size; a file that cannot be loaded, or is refused
// by the font check, keeps the default family.
QFont fontFor(const QString &fontFile, int pixelSize)
{
    const QStringList families = checkedFontFamilies(fontFile);
    QFont font;
    if (!families.isEmpty())
        font.setFamily(families.first());
    // A pixel size must be above 0 for Qt; with 0 or less the font keeps its default size.
    if (pixelSize > 0)
        font.setPixelSize(pixelSize);
    return font;
}

// The text's rectangle in that font, measured before any picture is made.
QRect textRect(const QFont &font, const QString &text)
{
    return QFontMetrics(font).boundingRect(text);
}

// Pure black is what the nodes key out; it is painted as (0, 0, 1), opaque.
QColor keyedOut(const QColor &color)
{
    if (color.red() == 0 && color.green() == 0 && color.blue() == 0)
        return QColor(0, 0, 1, 255);
    return color;
}

void paintText(QImage &image, const QFont &font, const QColor &textColor, const QString &text, const QRect &rect,
               int flags, QRect *drawn = nullptr)
{
    // The painter is local, so painting has ended and the image is free for saving once this
    // returns.
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    QPen pen = painter.pen();
    pen.setColor(textColor);
    painter.setPen(pen);
    painter.setFont(font);
    painter.drawText(rect, flags, text, drawn);
}

} // namespace

CreatTextBmp::CreatTextBmp(QObject *parent) : QObject(parent) {}

// The cast drops the fraction: a box 30 high gives 26.4, so 26 is the limit.
int CreatTextBmp::pixelSizeLimit(int boxHeight)
{
    return static_cast<int>(boxHeight * 0.88);
}

bool CreatTextBmp::createTextImage(const QString &fontFile, const QSize &size, const QString &text,
                                   const QColor &textColor, const QColor &bgColor, const QSize &bound)
{
    const QFont font = fontFor(fontFile, size.width());
    const QRect bounds = textRect(font, text);
    // 64-bit: a font's numbers may make the rectangle as large as int holds.
    const qint64 width = (qint64(bounds.width()) + 8 + 1) & ~qint64(1);
    // A text measured as 101 x 31 gives 110 x 32: 101 + 8 is 109, rounded up to even, and 31
    // becomes 32.
    const qint64 height = (qint64(bounds.height()) + 1) & ~qint64(1);
    if (width > bound.width() || height > bound.height()) {
        qWarning().noquote() << QStringLiteral("text picture of %1 x %2 px not made: larger than %3 x %4")
                                    .arg(width)
                                    .arg(height)
                                    .arg(bound.width())
                                    .arg(bound.height());
        return false;
    }
    m_width = int(width);
    m_height = int(height);
    m_image = QImage(m_width, m_height, QImage::Format_RGBA8888);
    m_image.fill(bgColor);
    paintText(m_image, font, textColor, text, m_image.rect(), Qt::AlignHCenter | Qt::AlignVCenter);
    return true;
}

bool CreatTextBmp::createOsdImage(int boxWidth, int boxHeight, const QString &fontFile, int pixelSize,
                                  const QString &text, const QColor &textColor, const QColor &bgColor,
                                  bool transparent, int flags)
{
    const QFont font = fontFor(fontFile, pixelSize);
    const QRect bounds = textRect(font, text);
    const int limit = pixelSizeLimit(boxHeight);
    if (pixelSize > limit) {
        GlobalData::instance()->showInformation(tr("提示"), tr("字体高度不能超过") + QStringLiteral(" :%1").arg(limit),
                                                QMessageBox::Ok);
        return false;
    }
    // A pixel size within the limit can still give a taller line, since the height depends on the
    // font, so the measured height is checked as well. Width refuses nothing here.
    if (bounds.height() > boxHeight) {
        GlobalData::instance()->showInformation(
            tr("提示"), tr("字体高度超出实际高度") + QStringLiteral(": %1 :%2").arg(bounds.height()).arg(bounds.width()),
            QMessageBox::Ok);
        return false;
    }
    m_width = roundUpEven(boxWidth);
    m_height = roundUpEven(boxHeight);
    const QColor pen = keyedOut(textColor);
    const QColor background = keyedOut(bgColor);
    // The transparent picture needs a format with alpha and ignores bgColor; the opaque one has no
    // alpha channel and is filled with the adjusted background.
    if (transparent) {
        m_image = QImage(m_width, m_height, QImage::Format_ARGB32);
        m_image.fill(Qt::transparent);
    } else {
        m_image = QImage(m_width, m_height, QImage::Format_RGB888);
        m_image.fill(background);
    }
    QRect drawn;
    paintText(m_image, font, pen, text, QRect(0, 0, m_width, m_height), flags, &drawn);
    qDebug() << "boundingRect " << drawn;
    return true;
}

int CreatTextBmp::saveBmp(const QString &path)
{
    if (!m_image.isNull())
        m_image.save(path, "BMP", 100);
    return 0;
}

// Opaque (255, 8, 32) gives 0xFD00: red keeps 31 and adds 0x7C00, green keeps 8 and adds 0x0100,
// blue 32 has no low bits left, and the alpha bit adds 0x8000.
quint16 CreatTextBmp::rawWord(const QColor &color)
{
    quint16 word = 0;
    if (color.alpha() != 0)
        word |= 0x8000;
    word |= quint16((color.red() & 0x1F) << 10);
    word |= quint16((color.green() & 0x1F) << 5);
    word |= quint16(color.blue() & 0x1F);
    return word;
}

int CreatTextBmp::saveBinFile(const QImage &image, const QString &path)
{
    const int w = image.width();
    const int h = image.height();
    // Left uninitialized because the loops fill every byte, two for each pixel.
    QByteArray bytes(w * h * 2, Qt::Uninitialized);
    char *out = bytes.data();
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // The low byte goes out first whatever the machine's byte order, so 0xFD00 is stored
            // as 00 FD.
            const quint16 word = rawWord(image.pixelColor(x, y));
            *out++ = char(word & 0xFF);
            *out++ = char(word >> 8);
        }
    }
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.write(bytes);
        file.close();
    }
    return 0;
}
