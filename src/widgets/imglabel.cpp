/*
 * Paints one picture stretched over the label, either an image handed in or a file's shared decode
 * fetched at the label's size.
 */
#include "widgets/imglabel.h"

#include <QPainter>

ImgLabel::ImgLabel(QWidget *parent) : QLabel(parent) {}

void ImgLabel::setBkStyle(const QString &, const QString &, const QString &imagePath, const QString &, int)
{
    m_look.setPath(imagePath);
    // A null image lets the file's picture through in paintEvent; otherwise an earlier setImage
    // would go on covering it.
    m_image = QPixmap();
    update();
}

void ImgLabel::setTextStyle(const QString &, int, int, const QString &, const QString &) {}

void ImgLabel::setImage(const QImage &image)
{
    m_image = QPixmap::fromImage(image);
    update();
}

void ImgLabel::preparePictures()
{
    m_look.at(size());
}

void ImgLabel::paintEvent(QPaintEvent *)
{
    const QPixmap &picture = m_image.isNull() ? m_look.at(size()) : m_image;
    if (picture.isNull())
        return;
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_pictureCopy.at(picture, size()));
}
