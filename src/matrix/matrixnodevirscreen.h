#pragma once

#include "db/matrixoutputtable.h"
#include "widgets/scaledpicture.h"

#include <QImage>
#include <QString>
#include <QWidget>

// One thumbnail of the matrix background dialog: an output's address over its
// background picture, or over a plain fill while it has none.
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
    QImage image() const { return m_image; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    MatrixOutputInfo m_output;
    QImage m_image;
    ScaledImage m_imageCopy;
    QString m_userDir;
};
