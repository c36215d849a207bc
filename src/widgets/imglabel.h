#pragma once

#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QString>

#include "widgets/scaledpicture.h"
#include "widgets/sharedpicture.h"

// The picture label of a page and the logo preview: its picture stretched over the
// whole label, nothing else. A picture file is a shared decode at the label's size.
class ImgLabel : public QLabel, public PictureHolder
{
    Q_OBJECT
public:
    explicit ImgLabel(QWidget *parent = nullptr);

    // Shows the picture file at imagePath (unreadable: no picture) from the next paint; the
    // other arguments are not used.
    void setBkStyle(const QString &bgColor, const QString &pressedBgColor, const QString &imagePath,
                    const QString &pressedImagePath, int unused);
    // Takes the page builder's text style and changes nothing.
    void setTextStyle(const QString &text, int fontSize, int bold, const QString &color,
                      const QString &pressedColor);
    // Shows image itself, until the next setBkStyle.
    void setImage(const QImage &image);

    // The picture shown: the image given, or the file's at the size last prepared or drawn.
    QPixmap picture() const { return m_image.isNull() ? m_look.held() : m_image; }
    QString imagePath() const { return m_look.path(); }
    // The file's picture at the label's size.
    void preparePictures() override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    PictureLook m_look;
    QPixmap m_image;
    ScaledPicture m_pictureCopy;
};
