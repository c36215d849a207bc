/*
 * Shows toasts and a counter as small frameless windows, each taking a numbered place in the
 * manager's stack. showArranged does the moving and fading and reports the end of a fade through
 * visibleChanged, which drives the rest. For a toast the end of the fade-in starts its display
 * time, then place 0 fades it out and the window deletes itself. The counter is kept for reuse and
 * starts blinking after its fade-in. showNotify must follow showArranged, because it measures a
 * label that gets its laid-out size when the window is shown.
 */
#include "widgets/notifywnd.h"

#include "widgets/sharedpicture.h"
#include "widgets/notifymanager.h"

#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int kMargin = 3;
constexpr int kRadius = 4;

QPixmap iconPixmap(const QVariant &icon, const QString &fallback)
{
    QPixmap pixmap;
    if (icon.userType() == QMetaType::QPixmap)
        pixmap = icon.value<QPixmap>();
    else if (icon.userType() == QMetaType::QImage)
        pixmap = QPixmap::fromImage(icon.value<QImage>());
    else
        // A file is decoded at the icon's size, once for every toast that shows it.
        return SharedPicture::of(icon.userType() == QMetaType::QString ? icon.toString() : fallback, QSize(32, 32),
                                 Qt::KeepAspectRatio)
            .pixmap();
    if (pixmap.isNull())
        return pixmap;
    return pixmap.scaled(32, 32, Qt::KeepAspectRatio, Qt::FastTransformation);
}

} // namespace

ArrangedWnd::ArrangedWnd(NotifyManager *manager, QWidget *parent) : QWidget(parent), m_manager(manager)
{
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    // Toasts never take the focus from the page.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFixedSize(manager->notifySize());
    // Opaque and cut to its panel rather than see-through around it: a translucent window
    // shows black wherever no compositing manager runs (a plain X server), while a cut
    // window shows what lies under it on every server.
    QPainterPath shape;
    shape.addRoundedRect(QRectF(panelRect()), kRadius, kRadius);
    setMask(QRegion(shape.toFillPolygon().toPolygon()));
    // The manager creates its toasts and counter without a parent, so no parent deletes them; this
    // ends a window that is still there when the manager goes, since m_manager would point to
    // nothing.
    connect(manager, &QObject::destroyed, this, &QObject::deleteLater);
}

// Sets no start value, so Qt takes the property's current one: a toast given a new place in
// mid-glide goes on from where it is. The animation deletes itself when it stops, so connect to
// the returned pointer at once and do not keep it.
QPropertyAnimation *ArrangedWnd::animate(const QByteArray &property, const QVariant &to)
{
    auto *animation = new QPropertyAnimation(this, property, this);
    animation->setDuration(m_manager->animationDuration());
    animation->setEndValue(to);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
    return animation;
}

void ArrangedWnd::showArranged(int index)
{
    // The manager repeats the counter's place on each update; without this check a repeat would
    // start another animation.
    if (index == m_place)
        return;
    m_place = index;
    if (index > 0) {
        const QPoint target = m_manager->placePoint(index);
        if (isVisible()) {
            animate("pos", target);
            return;
        }
        setWindowOpacity(0);
        move(target);
        show();
        QPropertyAnimation *fadeIn = animate("windowOpacity", 1.0);
        connect(fadeIn, &QAbstractAnimation::finished, this, [this] { emit visibleChanged(true); });
        return;
    }
    if (!isVisible())
        return;
    QPropertyAnimation *fadeOut = animate("windowOpacity", 0.0);
    connect(fadeOut, &QAbstractAnimation::finished, this, [this] {
        hide();
        emit visibleChanged(false);
    });
}

QRect ArrangedWnd::panelRect() const
{
    return rect().adjusted(kMargin, kMargin, -kMargin, -kMargin);
}

void ArrangedWnd::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        emit clicked();
    else if (event->button() == Qt::RightButton)
        emit rclicked();
}

NotifyWnd::NotifyWnd(NotifyManager *manager, QWidget *parent) : ArrangedWnd(manager, parent)
{
    auto *frame = new QFrame(this);
    // The object names are what the manager's default style sheet selects by; renaming one here
    // drops its styling.
    frame->setObjectName(QStringLiteral("notify-background"));
    frame->setGeometry(panelRect());

    auto *row = new QHBoxLayout(frame);
    row->setSpacing(6);
    m_icon = new QLabel(frame);
    m_icon->setFixedSize(32, 36);
    m_icon->setAlignment(Qt::AlignCenter);
    m_icon->setWordWrap(true);
    row->addWidget(m_icon, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(6);
    m_title = new QLabel(frame);
    m_title->setObjectName(QStringLiteral("notify-title"));
    m_title->setAlignment(Qt::AlignCenter);
    texts->addWidget(m_title);
    m_body = new QLabel(frame);
    m_body->setObjectName(QStringLiteral("notify-body"));
    m_body->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_body->setWordWrap(true);
    m_body->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    texts->addWidget(m_body, 1);
    row->addLayout(texts);

    auto *close = new QPushButton(QStringLiteral("×"), frame);
    close->setObjectName(QStringLiteral("notify-close-btn"));
    close->setFixedSize(24, 24);
    close->move(frame->width() - 24, 0);
    // Ends the toast without fading; later, since the click is still being delivered.
    connect(close, &QPushButton::clicked, this, &QObject::deleteLater);

    setStyleSheet(manager->styleSheet(QStringLiteral("default")));
    connect(this, &ArrangedWnd::visibleChanged, this, &NotifyWnd::onVisibleChanged, Qt::DirectConnection);
}

void NotifyWnd::showNotify(const QVariantMap &data)
{
    m_data = data;
    m_icon->setPixmap(iconPixmap(data.value(QStringLiteral("icon")), m_manager->defaultIcon()));
    m_title->setText(data.value(QStringLiteral("title")).toString());

    // As much of the body as the label holds, cut with an ellipsis. An empty body has
    // no width to divide by and shows empty.
    const QString body = data.value(QStringLiteral("body")).toString();
    const QSize text = m_body->fontMetrics().size(Qt::TextSingleLine, body);
    if (body.isEmpty() || text.width() <= 0 || text.height() <= 0) {
        m_body->clear();
    } else {
        const int lines = m_body->height() / text.height();
        // Estimated from the mean character width. A body of 200 characters, 1000 px wide, in a
        // label 250 px wide and 45 px high with 15 px lines gives 3 lines of 50, so fit is 150 and
        // the first 149 characters show with the ellipsis.
        const int perLine = int(double(m_body->width()) * body.length() / text.width());
        const int fit = lines * perLine;
        if (fit > body.length())
            m_body->setText(body);
        else
            m_body->setText(body.left(qMax(0, fit - 1)) + QStringLiteral("…"));
    }

    // The notification's own sheet wins over its theme; with neither, the default sheet from the
    // constructor stays.
    if (data.contains(QStringLiteral("styleSheet")))
        setStyleSheet(data.value(QStringLiteral("styleSheet")).toString());
    else if (data.contains(QStringLiteral("theme")))
        setStyleSheet(m_manager->styleSheet(data.value(QStringLiteral("theme")).toString()));
}

void NotifyWnd::onVisibleChanged(bool visible)
{
    // Deletion waits for the event loop because this runs inside the window's own signal; the
    // manager then hears destroyed and closes up the stack.
    if (!visible) {
        deleteLater();
        return;
    }
    bool ok = false;
    int ms = m_data.value(QStringLiteral("displayTime")).toInt(&ok);
    // A missing or non-numeric displayTime falls back to the manager's time, 10000 ms unless set.
    // The count starts once the fade-in has ended.
    if (!ok)
        ms = m_manager->displayTime();
    // With the toast as context, the call is dropped if the toast was closed in the meantime.
    QTimer::singleShot(ms, this, [this] { showArranged(0); });
}

NotifyCountWnd::NotifyCountWnd(NotifyManager *manager, QWidget *parent) : ArrangedWnd(manager, parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *row = new QHBoxLayout(this);
    m_icon = new QLabel(this);
    m_icon->setFixedSize(40, 40);
    m_icon->setAlignment(Qt::AlignCenter);
    m_icon->setPixmap(iconPixmap(QVariant(), manager->defaultIcon()));
    row->addWidget(m_icon);
    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("notify-count"));
    m_count->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    row->addWidget(m_count);

    // The icon and the number cast the shadow, not the window: a shadow of the whole
    // panel would fall inside the window as a dark band along its edges.
    for (QWidget *part : {static_cast<QWidget *>(m_icon), static_cast<QWidget *>(m_count)}) {
        // One effect per widget: Qt takes an effect off its first widget when it is set on a
        // second.
        auto *shadow = new QGraphicsDropShadowEffect(part);
        shadow->setOffset(2, 2);
        shadow->setBlurRadius(5);
        part->setGraphicsEffect(shadow);
    }
    setStyleSheet(QStringLiteral("#notify-count {font: 20px Verdana;color: #dd424d;}"));

    // Drives the same windowOpacity as the fades, so it starts only when the fade-in has reported
    // its end. Each 2 s round dips to 0.1 at 0.5 s, is back at 1.0 at 1 s and holds there for the
    // second half.
    m_blink = new QPropertyAnimation(this, "windowOpacity", this);
    m_blink->setDuration(2000);
    m_blink->setLoopCount(-1);
    m_blink->setKeyValueAt(0, 1.0);
    m_blink->setKeyValueAt(0.25, 0.1);
    m_blink->setKeyValueAt(0.5, 1.0);
    m_blink->setKeyValueAt(1, 1.0);
    connect(this, &ArrangedWnd::visibleChanged, this, [this](bool visible) {
        if (visible)
            m_blink->start();
        else
            m_blink->stop();
    });
}

// The counter stands in the toasts' column on a panel like a toast's.
void NotifyCountWnd::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The whole window is filled; the mask set in ArrangedWnd trims it to the rounded panel.
    p.fillRect(rect(), Qt::white);
}

void NotifyCountWnd::setNum(int n)
{
    m_count->setText(QString::number(n));
}

QString NotifyCountWnd::numText() const
{
    return m_count->text();
}

bool NotifyCountWnd::isBlinking() const
{
    return m_blink->state() == QAbstractAnimation::Running;
}
