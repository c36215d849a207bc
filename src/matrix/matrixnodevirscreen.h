#pragma once

#include "db/matrixoutputtable.h"
#include "widgets/scaledpicture.h"
#include "widgets/sharedpicture.h"

#include <QImage>
#include <QString>
#include <QWidget>

// One thumbnail of the matrix background dialog: an output's address over its
// background picture (a shared decode at the thumbnail's size: the thumbnails showing one
// file share one), or over a plain fill while it has none.
class MatrixNodeVirScreen : public QWidget
{
    Q_OBJECT
public:
    explicit MatrixNodeVirScreen(QWidget *parent = nullptr);

    // Keeps the output and shows its stored client picture, when it has one inside the
    // user folder.
    void setOutputInfo(const MatrixOutputInfo &output);
    void setImage(const QString &filePath);
    void clearImage();

    const MatrixOutputInfo &output() const { return m_output; }
    // The picture at the thumbnail's size; null while it shows none.
    QImage image() { return m_picture.at(size()).toImage(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    MatrixOutputInfo m_output;
    PictureLook m_picture;
    ScaledPicture m_pictureCopy;
    QString m_userDir;
};
