/*
 * Shows the frame store's current picture without OpenGL: each paint copies the I420 bytes,
 * converts them to an image and stretches that over the widget, ignoring the aspect ratio. Show
 * and hide events tell the store whether the widget is visible.
 */
#include "preview/plainvideowidget.h"

#include "preview/yuvimage.h"

#include <QPainter>

PlainVideoWidget::PlainVideoWidget(QWidget *parent)
    : QWidget(parent)
{
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    connectVideoView(this);
}

PlainVideoWidget::~PlainVideoWidget()
{
    // Cuts the store's signals to this widget while it is still whole; QObject's own destructor
    // would do so only after this class's part is gone.
    disconnect(frames(), nullptr, this, nullptr);
}

void PlainVideoWidget::onUpdate()
{
    update();
}

void PlainVideoWidget::onTimerout()
{
    frames()->onTimerout();
}

void PlainVideoWidget::paintEvent(QPaintEvent *)
{
    // Copied first and converted after, so the picture is held only for a copy.
    QByteArray picture;
    QSize size;
    frames()->withPicture([&](const unsigned char *data, int width, int height) {
        // I420 holds a full luma plane and two quarter-size chroma planes: 640 x 480 takes 460800
        // bytes.
        picture = QByteArray(reinterpret_cast<const char *>(data), width * height * 3 / 2);
        size = QSize(width, height);
    });
    const QImage image =
        i420ToImage(reinterpret_cast<const unsigned char *>(picture.constData()), size.width(), size.height());
    if (image.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(rect(), image);
}

void PlainVideoWidget::showEvent(QShowEvent *event)
{
    frames()->setShown(true);
    // Later shows, after a hide, must not start the watchdog again.
    if (!m_watchdogStarted) {
        m_watchdogStarted = true;
        frames()->startWatchdog();
    }
    QWidget::showEvent(event);
}

void PlainVideoWidget::hideEvent(QHideEvent *event)
{
    frames()->setShown(false);
    QWidget::hideEvent(event);
}
