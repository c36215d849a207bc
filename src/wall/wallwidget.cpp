#include "wall/wallwidget.h"

#include "wall/pollqueries.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPalette>
#include <QResizeEvent>
#include <QTimer>

namespace {

// A label takes the mouse events that reach it: a plain one ignores them, and an ignored
// event goes on to the view under it.
class Cover : public QLabel
{
public:
    using QLabel::QLabel;

protected:
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent *event) override { event->accept(); }
    void mouseDoubleClickEvent(QMouseEvent *event) override { event->accept(); }
    void mouseMoveEvent(QMouseEvent *event) override { event->accept(); }
};

// A child label that fills itself with color and keeps every mouse event and drop from
// what lies under it.
QLabel *makeCover(QWidget *parent, const QColor &color)
{
    auto *cover = new Cover(parent);
    cover->setAutoFillBackground(true);
    QPalette palette = cover->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::Window, color);
    cover->setPalette(palette);
    cover->setAcceptDrops(false);
    cover->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    cover->setGeometry(0, 0, parent->width(), parent->height());
    return cover;
}

} // namespace

WallWidget::WallWidget(QWidget *parent) : QWidget(parent)
{
    planOverlay = makeCover(this, QColor(80, 80, 80, 127));
    planOverlay->hide();
    polling = 0;
    PollEvents *events = PollEvents::instance();
    connect(events, &PollEvents::wallPlanStarted, this, &WallWidget::onStartPollScenes);
    connect(events, &PollEvents::wallPlanEnded, this, &WallWidget::onEndPollScenes);

    // Made after the overlay, so it lies above it.
    inputGuard = makeCover(this, QColor(80, 80, 80, 0));

    guardTimer = new QTimer(this);
    connect(guardTimer, &QTimer::timeout, this, &WallWidget::onEnterTimeout);
    guardTimer->start(1000);
}

WallWidget::~WallWidget()
{
    PollEvents *events = PollEvents::instance();
    disconnect(events, &PollEvents::wallPlanStarted, this, &WallWidget::onStartPollScenes);
    disconnect(events, &PollEvents::wallPlanEnded, this, &WallWidget::onEndPollScenes);
}

void WallWidget::raisePlanOverlay()
{
    if (!planOverlay->isHidden())
        planOverlay->raise();
}

void WallWidget::onStartPollScenes(int wallType, int wallID)
{
    if (wallType != this->wallType || wallID != wallId)
        return;
    planOverlay->setGeometry(0, 0, width(), height());
    planOverlay->raise();
    planOverlay->show();
    polling = 1;
}

void WallWidget::onEndPollScenes(int wallType, int wallID)
{
    if (wallType != this->wallType || wallID != wallId)
        return;
    planOverlay->hide();
    polling = 0;
}

void WallWidget::onEnterTimeout()
{
    // Nothing shows the guard again: only the first second after construction is guarded.
    inputGuard->hide();
}

void WallWidget::resizeEvent(QResizeEvent *event)
{
    const QRect whole(0, 0, event->size().width(), event->size().height());
    planOverlay->setGeometry(whole);
    inputGuard->setGeometry(whole);
    inputGuard->raise();
    QWidget::resizeEvent(event);
}

void WallWidget::getAudioData(AudioStateInfo *)
{
}

int WallWidget::getAudioMode() const
{
    return 0;
}

QString WallWidget::getCurrentNodeIp() const
{
    return QString();
}

int WallWidget::getCurrentNodeModel() const
{
    return 0;
}

void WallWidget::getSelectedSourceInfo(SourceInfo *)
{
}

bool WallWidget::hasOutputs() const
{
    return true;
}
