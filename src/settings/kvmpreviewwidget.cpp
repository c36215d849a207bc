/*
 * Shows an encoder's live picture and turns mouse input on it into datagrams for that encoder.
 * setSourceInfo supplies the address, picture size and offsets that mapping and sending rely on,
 * and has to run before startPreview; a size reply may replace the picture size later. The mouse
 * handlers update the button flags, then sendMouse maps the point into m_last and sends both.
 * Touch handling shares these flags and m_last, and m_touching keeps the mouse handlers quiet
 * meanwhile.
 */
#include "settings/kvmpreviewwidget.h"
#include "base/helpers.h"

#include "core/globaldata.h"
#include "core/prompt.h"
#include "db/sourceextensiontable.h"
#include "net/udpclient.h"
#include "preview/videoclientmanager.h"
#include "preview/videoview.h"
#include "preview/videoviewfactory.h"
#include "settings/encoderinput.h"
#include "settings/kvmcontrolform.h"
#include "sources/setsourceextensiondlg.h"

#include <QDebug>
#include <QDialog>
#include <QHostAddress>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>
#include <QUdpSocket>
#include <QWheelEvent>

#include <cstring>

namespace {

// Touch positions count in whole pixels, cut toward zero.
QPoint truncated(const QPointF &p)
{
    return QPoint(int(p.x()), int(p.y()));
}

} // namespace

KvmPreviewWidget::KvmPreviewWidget(QWidget *parent) : QWidget(parent)
{
    setAutoFillBackground(false);
    // Without tracking, moves would arrive only while a button is held, and the remote pointer
    // would not follow a plain hover.
    setMouseTracking(true);
    setAttribute(Qt::WA_AcceptTouchEvents);

    m_view = VideoViewFactory::create(this);
    m_view->widget()->resize(160, 90);
    m_view->setYuvSize(256, 144);
    // Every pointer action belongs to this widget, whatever the view under it does.
    m_view->widget()->setAttribute(Qt::WA_TransparentForMouseEvents);

    m_selectLabel = new QLabel(this);
    m_selectLabel->setObjectName(QStringLiteral("WinSelectLabel"));
    m_selectLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_selectLabel->hide();

    m_control = new KvmControlForm(this);
    m_control->setObjectName(QStringLiteral("KvmControlForm"));
    m_control->raise();
    connect(m_control, &KvmControlForm::signalHide, this, &KvmPreviewWidget::signalHide);
    connect(m_control, &KvmControlForm::signalSetPos, this, &KvmPreviewWidget::onSetPos);

    m_udp = new UDPClient(this);
    connect(m_udp, &UDPClient::recvData, this, &KvmPreviewWidget::onReturnData);

    // Neither timer is single-shot, so their handlers stop them first; otherwise they would keep
    // firing.
    m_doubleTapTimer = new QTimer(this);
    connect(m_doubleTapTimer, &QTimer::timeout, this, &KvmPreviewWidget::onTimerOut);
    m_longPressTimer = new QTimer(this);
    connect(m_longPressTimer, &QTimer::timeout, this, &KvmPreviewWidget::onRightTimerOut);
}

KvmPreviewWidget::~KvmPreviewWidget()
{
    stopPreview();
}

void KvmPreviewWidget::setSourceInfo(SourceInfo source)
{
    m_source = source;
    // strnlen bounds the read, since an address that fills the whole field has no terminating
    // zero.
    m_ip = QString::fromLatin1(source.ip, int(strnlen(source.ip, sizeof source.ip)));
    // A record without a usable size would map every point outside the picture.
    m_target = EncoderInput::usableSize(source.width, source.height)
                   ? QSize(source.width, source.height)
                   : QSize(EncoderInput::kDefaultWidth, EncoderInput::kDefaultHeight);
    m_control->setTitle(fieldText(source.name));
    if (!m_ip.isEmpty()) {
        const QByteArray query = EncoderInput::sizeQuery();
        m_udp->sendData(query.constData(), query.size(), m_ip, EncoderInput::kQueryPort);
    }
    // The extra zero byte terminates the copy even when the id fills its field.
    char id[sizeof source.id + 1] = {};
    std::memcpy(id, source.id, sizeof source.id);
    SourceExtensionInfo row;
    // Zeroed beforehand, so the offsets are (0, 0) if getOne leaves the row untouched.
    std::memset(&row, 0, sizeof row);
    SQLiteDB::SourceExtensionTable().getOne(id, row);
    m_offset = QPoint(row.rel_pos_x, row.rel_pos_y);
}

void KvmPreviewWidget::startPreview()
{
    // Ends a running preview first, so a repeated start does not register the view twice.
    stopPreview();
    VideoClientManager::instance()->startVideo(m_view, m_ip, fieldText(m_source.id), m_source.type,
                                               fieldText(m_source.sub_media_url), m_streamType, false);
    m_previewing = true;
    m_view->showWaiting();
}

// Does nothing unless a preview runs, so repeated calls are harmless. stopVideo gets the current
// address, source and stream type, which must therefore still be those startVideo was given.
void KvmPreviewWidget::stopPreview()
{
    if (!m_previewing)
        return;
    m_previewing = false;
    VideoClientManager::instance()->stopVideo(m_view, m_ip, fieldText(m_source.id), m_source.type, m_streamType,
                                              false);
}

void KvmPreviewWidget::sendKvmEvent(int x, int y, int buttons, int wheel)
{
    if (m_ip.isEmpty() || width() <= 0 || height() <= 0)
        return;
    QHostAddress address;
    // setAddress only parses numeric addresses and looks up no host names; anything but IPv4 is
    // dropped silently.
    if (!address.setAddress(m_ip) || address.protocol() != QAbstractSocket::IPv4Protocol)
        return;
    const QByteArray bytes = EncoderInput::buildKvmEvent(
        m_ip.toLatin1(), GlobalData::instance()->getSelectedLocalIp().toLatin1(), x, y, buttons, wheel);
    QUdpSocket socket;
    // Binding comes before the write, because an unbound socket would be bound automatically on
    // sending.
    GlobalData::instance()->bindToSelectedNic(&socket);
    socket.writeDatagram(bytes, address, EncoderInput::kKvmPort);
}

bool KvmPreviewWidget::mapToSource(const QPointF &point, QPoint *out) const
{
    return EncoderInput::mapToSource(truncated(point), size(), m_target, m_offset, out);
}

// A point that cannot be mapped sends nothing. Otherwise m_last keeps the result, which wheelEvent
// uses later.
void KvmPreviewWidget::sendMouse(const QPoint &pos)
{
    if (!mapToSource(pos, &m_last))
        return;
    sendAt(m_last, buttons(), 0);
}

// The flag is set before sending because buttons() is built from the flags: left is 1, right 2,
// middle 4. Pressing right while left is held sends 3, and releasing left then sends 2.
void KvmPreviewWidget::mousePressEvent(QMouseEvent *event)
{
    // Mouse events arriving during a touch are dropped, so one gesture is not sent twice.
    if (m_touching)
        return;
    switch (event->button()) {
    case Qt::LeftButton:
        m_left = 1;
        break;
    case Qt::RightButton:
        m_right = 1;
        break;
    case Qt::MiddleButton:
        m_middle = 1;
        break;
    default:
        break;
    }
    sendMouse(event->pos());
}

void KvmPreviewWidget::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_touching)
        return;
    switch (event->button()) {
    case Qt::LeftButton:
        m_left = 0;
        break;
    case Qt::RightButton:
        m_right = 0;
        break;
    case Qt::MiddleButton:
        m_middle = 0;
        break;
    default:
        break;
    }
    sendMouse(event->pos());
    QWidget::mouseReleaseEvent(event);
}

void KvmPreviewWidget::mouseMoveEvent(QMouseEvent *event)
{
    if (m_touching)
        return;
    sendMouse(event->pos());
}

void KvmPreviewWidget::wheelEvent(QWheelEvent *event)
{
    // 120 per notch: 0x78 one way, 0x88 the other.
    sendAt(m_last, buttons(), event->angleDelta().y());
}

void KvmPreviewWidget::resizeEvent(QResizeEvent *event)
{
    m_view->widget()->resize(size());
    m_selectLabel->resize(size());
    // Centres the bar at the top: a width of 806 and a bar of 400 give x = 203. A bar the operator
    // had dragged returns there on each resize.
    m_control->move((width() - m_control->width()) / 2, 0);
    QWidget::resizeEvent(event);
}

void KvmPreviewWidget::onSetPos()
{
    qDebug() << "KvmPreviewWidget::onSetPos ";
    // The dialog works on copies, so a cancelled one leaves m_offset as it was.
    int x = m_offset.x();
    int y = m_offset.y();
    // The dialog stores the offsets for the source; this window takes them at once.
    SetSourceExtensionDlg dialog(fieldText(m_source.id), &x, &y, this);
    if (Prompt::current()->exec(&dialog) == QDialog::Accepted)
        m_offset = QPoint(x, y);
}

// The size chosen in setSourceInfo stays in force until readSizeReply accepts a reply, for which
// it also gets the sender and the expected address.
void KvmPreviewWidget::onReturnData(QString ip, QByteArray ba)
{
    QSize size;
    if (EncoderInput::readSizeReply(ip, m_ip, ba, &size))
        m_target = size;
}
