#include "matrix/matrixnodevirscreen.h"

#include "base/helpers.h"
#include "base/logtext.h"
#include "base/picturecheck.h"
#include "core/globaldata.h"
#include "net/projectpackage.h"

#include <QApplication>
#include <QDebug>
#include <QPainter>
#include <QPen>

#include <cstring>

namespace {

const QColor kFrameColor(100, 100, 100);
const QColor kFillColor(210, 226, 241);

} // namespace

MatrixNodeVirScreen::MatrixNodeVirScreen(QWidget *parent)
    : QWidget(parent), m_userDir(GlobalData::instance()->userDir())
{
    std::memset(&m_output, 0, sizeof m_output);
}

void MatrixNodeVirScreen::setOutputInfo(const MatrixOutputInfo &output)
{
    m_output = output;
    if (fieldText(m_output.pic_path).isEmpty())
        return;
    // The stored path may come from another operator PC's database: only names below
    // the user folder are read.
    const QByteArray name = fieldText(m_output.client_pic_path).toUtf8();
    QString path;
    if (name.isEmpty() || resolvePackageEntry(m_userDir, name, false, &path) != EntryPath::Ok) {
        qWarning().noquote() << "background picture not loaded, missing or outside the user folder:"
                             << escapedForLog(name);
        return;
    }
    const QImage picture = checkedPicture(path);
    if (picture.isNull())
        return;
    m_image = picture;
    update();
}

void MatrixNodeVirScreen::setImage(const QString &filePath)
{
    m_image = checkedPicture(filePath);
    update();
}

void MatrixNodeVirScreen::clearImage()
{
    m_image = QImage();
    update();
}

void MatrixNodeVirScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
}

void MatrixNodeVirScreen::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect area = rect();
    if (m_output.ip[0] != '\0') {
        if (m_image.isNull())
            painter.fillRect(area, kFillColor);
        else
            painter.drawImage(area.topLeft(), m_imageCopy.at(m_image, area.size(), Qt::SmoothTransformation));
        QFont font = QApplication::font();
        font.setPointSize(16);
        painter.setFont(font);
        painter.setPen(QColor(QStringLiteral("#0000ff")));
        painter.drawText(area, int(Qt::Alignment(0x85)), fieldText(m_output.ip));
    }
    // The frame goes last so the picture does not cover it.
    painter.setPen(QPen(kFrameColor, 4, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(area);
}
