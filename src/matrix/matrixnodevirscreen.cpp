/*
 * Paints one output as a thumbnail: its picture or a plain fill, the address over it and a frame
 * on top. The setters only store the output or a picture path and request a repaint; paintEvent()
 * does the drawing from that state.
 */
#include "matrix/matrixnodevirscreen.h"

#include "base/helpers.h"
#include "base/logtext.h"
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
    // Leaves the address empty, so paintEvent() draws just the frame until setOutputInfo()
    // supplies one. Clearing it this way requires MatrixOutputInfo to stay plain data, without
    // members such as QString.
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
    // The path is used only when the result is Ok. On failure the function returns with the
    // picture it had before.
    if (name.isEmpty() || resolvePackageEntry(m_userDir, name, false, &path) != EntryPath::Ok) {
        qWarning().noquote() << "background picture not loaded, missing or outside the user folder:"
                             << escapedForLog(name);
        return;
    }
    m_picture.setPath(path);
    update();
}

void MatrixNodeVirScreen::setImage(const QString &filePath)
{
    m_picture.setPath(filePath);
    update();
}

void MatrixNodeVirScreen::clearImage()
{
    // An empty path leaves no picture, so the next paint uses the fill colour.
    m_picture.setPath(QString());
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
        // The picture is asked for at the current widget size on each paint, which is why
        // resizeEvent() has nothing to do for it.
        const QPixmap &picture = m_picture.at(area.size());
        if (picture.isNull())
            painter.fillRect(area, kFillColor);
        else
            painter.drawPixmap(area.topLeft(), m_pictureCopy.at(picture, area.size(), Qt::SmoothTransformation));
        QFont font = QApplication::font();
        font.setPointSize(16);
        painter.setFont(font);
        painter.setPen(QColor(QStringLiteral("#0000ff")));
        painter.drawText(area, int(Qt::Alignment(0x85)), fieldText(m_output.ip));
    }
    // The frame goes last so the picture does not cover it.
    painter.setPen(QPen(kFrameColor, 4, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    // Without a brush drawRect() only outlines, so the picture and address stay visible.
    painter.setBrush(Qt::NoBrush);
    // The 4 pixel pen is centred on the widget's edge, so about 2 pixels of it fall inside and
    // show.
    painter.drawRect(area);
}
