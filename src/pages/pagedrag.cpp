#include "pages/pagewidget.h"

#include "base/helpers.h"
#include "core/globaldata.h"
#include "core/uidata.h"
#include "pages/camerarequests.h"
#include "pages/panelbuttons.h"
#include "preview/videoclientmanager.h"
#include "preview/videoview.h"
#include "sources/onvifclient.h"
#include "sources/ptzrequest.h"
#include "wall/cursorposition.h"

#include <QMessageBox>
#include <QtDebug>

#include <cstring>

// The drag of a preview tile onto the wall, and camera control from page buttons.

namespace {

constexpr int kEncoderSource = 1;
constexpr int kPtzStop = 5;

// A record's text field up to its terminator; a full field has none.
template<std::size_t N>
QByteArray fieldBytes(const char (&field)[N])
{
    return QByteArray(field, int(strnlen(field, N)));
}

// The drag picture shares the tiles' stream of the same source in the registry.
int dragStreamType(const SourceInfo &source)
{
    return source.type == kEncoderSource ? 2 : 1;
}

// Only a camera's own RTSP address can be driven.
bool isCameraUrl(const SourceInfo &source)
{
    return fieldBytes(source.media_url).startsWith("rtsp://");
}

// The camera a PTZ button drives: the current source, or for classification 0 the
// source of the reporting wall stack's selected window. Without one, *message says why.
bool pickCamera(const PageWidget &page, int classification, SourceInfo *camera, const char **message)
{
    if (classification != 0) {
        *camera = UIData::instance()->getCurrentSource();
        if (camera->id[0] == '\0')
            *message = QT_TRANSLATE_NOOP("PageWidget", "请选择的摄像头信号");
        else if (!isCameraUrl(*camera))
            *message = QT_TRANSLATE_NOOP("PageWidget", "选择的信号不是摄像头");
        else
            return true;
        return false;
    }
    if (!page.nodeReporter()) {
        *message = QT_TRANSLATE_NOOP("PageWidget", "大屏不存在");
        return false;
    }
    *camera = page.reporterWindowSource();
    if (camera->id[0] == '\0')
        *message = QT_TRANSLATE_NOOP("PageWidget", "请选择的摄像头窗口");
    else if (!isCameraUrl(*camera))
        *message = QT_TRANSLATE_NOOP("PageWidget", "选择的窗口不是摄像头");
    else
        return true;
    return false;
}

void postPtz(const SourceInfo &camera, int control, float speed, quint8 preset)
{
    PtzRequest request;
    std::memset(&request, 0, sizeof request);
    setTextField(request.id, fieldBytes(camera.id));
    setTextField(request.url, fieldBytes(camera.media_url));
    request.control = control;
    request.speed = speed;
    request.preset = preset;
    ReqMsg msg;
    msg.type = OnvifClient::kPtzRequestType;
    msg.data = request.toBytes();
    CameraRequests::post(msg);
}

// Codes whose effect lasts while the button is held: the moves and the imaging
// adjustments. Only these are stopped on release.
bool stopsOnRelease(int control)
{
    switch (control) {
    case 1: case 2: case 3: case 4: case 6: case 7:
    case 10: case 11: case 12: case 13: case 14: case 15: case 16: case 17:
        return true;
    default:
        return false;
    }
}

CameraRequests::Poster &installedPoster()
{
    static CameraRequests::Poster poster;
    return poster;
}

} // namespace

namespace CameraRequests {

void setPoster(Poster poster)
{
    installedPoster() = std::move(poster);
}

void post(const ReqMsg &msg)
{
    if (installedPoster())
        installedPoster()(msg);
    else
        OnvifClient::instance()->postReqMsg(msg);
}

} // namespace CameraRequests

void PageWidget::slotOnSignalDragStart(char *buffer, int size, QSize /*drageSize*/)
{
    const SourceInfo source = UIData::instance()->getCurrentSource();
    // Centred on the cursor at the picture's own fixed size, where the canvas puts the
    // dropped window: offsetting it by half the tile's size would show it, and drop it,
    // away from the cursor whenever the tile is larger than the picture.
    const auto placeAtCursor = [this] {
        m_dragWidget->move(mapFromGlobal(WallCursor::pictureRect(m_dragWidget->size()).topLeft()));
    };
    if (source.id[0] != '\0' && m_dragWidget->isHidden()) {
        // The first move of a drag: register once, then only move.
        if (UIData::instance()->getPreviewVal(0) != 0)
            VideoClientManager::instance()->startVideo(m_dragView, QString::fromLatin1(fieldBytes(source.ip)),
                                                       QString::fromLatin1(fieldBytes(source.id)), source.type,
                                                       QString::fromUtf8(fieldBytes(source.media_url)),
                                                       dragStreamType(source), source.b_server != 0);
        placeAtCursor();
        m_dragWidget->show();
        m_dragView->setYuvData(buffer, size);
    } else if (!m_dragWidget->isHidden()) {
        placeAtCursor();
    }
}

void PageWidget::slotOnSignalDragEnd(char *buffer, int size)
{
    const SourceInfo source = UIData::instance()->getCurrentSource();
    // Also when nothing was registered: the registry ignores a view it does not hold.
    VideoClientManager::instance()->stopVideo(m_dragView, QString::fromLatin1(fieldBytes(source.ip)),
                                              QString::fromLatin1(fieldBytes(source.id)), source.type,
                                              dragStreamType(source), source.b_server != 0);
    const QPoint topLeft = mapToGlobal(m_dragWidget->geometry().topLeft());
    const QRect rect(topLeft, m_dragWidget->size());
    m_dragWidget->hide();
    emit signalSignalDragEnd(rect, buffer, size);
}

void PageWidget::onPtzButtonPress()
{
    const auto *button = qobject_cast<const PtzButton *>(sender());
    if (!button)
        return;
    SourceInfo camera;
    const char *message = nullptr;
    if (!pickCamera(*this, button->classification, &camera, &message)) {
        GlobalData::instance()->showInformation(tr("提示"), tr(message), QMessageBox::Ok);
        return;
    }
    if (button->classification == 0)
        qDebug().noquote().nospace() << "PageWidget::onPtzButtonPress " << button->control << " " << button->speed
                                     << " " << button->preset;
    postPtz(camera, button->control, float(qBound(0, button->speed, 10)) / 10.0f, quint8(button->preset & 0xff));
}

void PageWidget::onPtzButtonRelease()
{
    const auto *button = qobject_cast<const PtzButton *>(sender());
    if (!button)
        return;
    SourceInfo camera;
    const char *message = nullptr;
    // The press has told the operator already.
    if (!pickCamera(*this, button->classification, &camera, &message) || !stopsOnRelease(button->control))
        return;
    if (button->classification == 0)
        qDebug().noquote().nospace() << "PageWidget::onPtzButtonRelease " << kPtzStop << " " << 0.0f << " " << 0;
    postPtz(camera, kPtzStop, 0.0f, 0);
}
