#include "widgets/imglabel.h"

#include "widgets/styledpaint.h"

#include <QPainter>

ImgLabel::ImgLabel(QWidget *parent) : QLabel(parent) {}

void ImgLabel::setBkStyle(const QString &, const QString &, const QString &imagePath, const QString &, int)
{
    m_imagePath = imagePath;
    m_picture = StyledPaint::loadPicture(imagePath);
    update();
}

void ImgLabel::setTextStyle(const QString &, int, int, const QString &, const QString &) {}

void ImgLabel::setImage(const QImage &image)
{
    m_picture = QPixmap::fromImage(image);
    update();
}

void ImgLabel::paintEvent(QPaintEvent *)
{
    if (m_picture.isNull())
        return;
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_pictureCopy.at(m_picture, size()));
}
