#pragma once

#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QString>

#include "widgets/scaledpicture.h"

// The picture label of a page and the logo preview: its picture stretched over the
// whole label, nothing else.
class ImgLabel : public QLabel
{
    Q_OBJECT
public:
    explicit ImgLabel(QWidget *parent = nullptr);

    // Loads the picture from imagePath (unreadable: no picture) and repaints; the other
    // arguments are not used.
    void setBkStyle(const QString &bgColor, const QString &pressedBgColor, const QString &imagePath,
                    const QString &pressedImagePath, int unused);
    // Takes the page builder's text style and changes nothing.
    void setTextStyle(const QString &text, int fontSize, int bold, const QString &color,
                      const QString &pressedColor);
    void setImage(const QImage &image);

    QPixmap picture() const { return m_picture; }
    QString imagePath() const { return m_imagePath; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap m_picture;
    ScaledPicture m_pictureCopy;
    QString m_imagePath;
};
