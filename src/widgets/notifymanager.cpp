#include "widgets/notifymanager.h"

#include "widgets/notifywnd.h"
#include "widgets/widgetresources.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

namespace {

// More than this many waiting notifications: further ones are dropped.
constexpr int kMaxWaiting = 6;

QRect availableArea()
{
    QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

} // namespace

NotifyManager::NotifyManager(QObject *parent) : QObject(parent)
{
    initWidgetResources();
    const QRect area = availableArea();
    m_basePoint = area.bottomRight() - QPoint(10, 10);
    // Dark enough that the thin strokes of small text read on white at their cores, and
    // the close mark stands out.
    m_styleSheets.insert(QStringLiteral("default"),
                         QStringLiteral("#notify-background {background: white;border-radius: 4px;}"
                                        "#notify-title{font-weight: bold;font-size: 14px;color: #333333;}"
                                        "#notify-body{font-size: 12px;color: #222222;}"
                                        "#notify-close-btn{ border: 0;color: #666666;}"
                                        "#notify-close-btn:hover{ background: #cccccc;}"));
    m_counter = new NotifyCountWnd(this);
}

NotifyManager::~NotifyManager()
{
    const QList<NotifyWnd *> windows = m_windows;
    m_windows.clear();
    for (NotifyWnd *w : windows) {
        disconnect(w, nullptr, this, nullptr);
        delete w;
    }
    delete m_counter;
}

void NotifyManager::notify(const QString &title, const QString &body, const QVariantMap &data)
{
    if (m_queue.size() > kMaxWaiting)
        return;
    QVariantMap entry = data;
    entry.insert(QStringLiteral("title"), title);
    entry.insert(QStringLiteral("body"), body);
    m_queue.append(entry);
    showNext();
}

void NotifyManager::setPosition(int corner, int marginX, int marginY)
{
    m_corner = corner;
    const QRect a = availableArea();
    switch (corner) {
    case 0: m_basePoint = a.topLeft() + QPoint(marginX, marginY); break;
    case 1: m_basePoint = a.topRight() + QPoint(-marginX, marginY); break;
    case 2: m_basePoint = a.bottomLeft() + QPoint(marginX, -marginY); break;
    case 3: m_basePoint = a.bottomRight() + QPoint(-marginX, -marginY); break;
    default: break; // stored; the base point stays and windows stack as at corner 3
    }
}

void NotifyManager::setDisplayTime(int ms)
{
    m_displayTime = ms;
}

void NotifyManager::setNotifySize(int width, int height)
{
    m_size = QSize(width, height);
}

void NotifyManager::setMaxCount(int count)
{
    m_maxCount = count;
}

void NotifyManager::setStyleSheet(const QString &styleSheet, const QString &theme)
{
    m_styleSheets.insert(theme, styleSheet);
}

QString NotifyManager::styleSheet(const QString &theme) const
{
    return m_styleSheets.value(theme, m_styleSheets.value(QStringLiteral("default")));
}

QPoint NotifyManager::placePoint(int index) const
{
    const int w = m_size.width(), h = m_size.height(), s = m_spacing;
    const int bx = m_basePoint.x(), by = m_basePoint.y();
    switch (m_corner) {
    case 0: return QPoint(bx, by + (index - 1) * h + (index - 2) * s);
    case 1: return QPoint(bx - w, by + (index - 1) * h + (index - 2) * s);
    case 2: return QPoint(bx, by - (index * h + (index - 1) * s));
    default: return QPoint(bx - w, by - (index * h + (index - 1) * s));
    }
}

// Shows at most one waiting notification per call.
void NotifyManager::showNext()
{
    if (m_windows.size() < m_maxCount && !m_queue.isEmpty()) {
        auto *wnd = new NotifyWnd(this);
        m_windows.append(wnd);
        wnd->showArranged(m_windows.size());
        wnd->showNotify(m_queue.takeFirst());
        updateCounter();
        // By `destroyed` the toast is a bare QObject: it is found by the pointer kept here,
        // never cast back or touched.
        connect(wnd, &QObject::destroyed, this, [this, wnd] { onWindowDestroyed(wnd); });
        connect(wnd, &ArrangedWnd::clicked, this, [this, wnd] { onWindowClicked(wnd); });
        connect(wnd, &ArrangedWnd::rclicked, wnd, &QObject::deleteLater);
        return;
    }
    updateCounter();
}

// The counter takes the place after the last toast while notifications wait.
void NotifyManager::updateCounter()
{
    if (!m_showCounter)
        return;
    if (m_queue.isEmpty()) {
        m_counter->showArranged(0);
        return;
    }
    m_counter->showArranged(m_maxCount + 1);
    m_counter->setNum(m_queue.size());
}

// The later toasts close up; the next waiting one follows once they have moved.
void NotifyManager::onWindowDestroyed(NotifyWnd *window)
{
    const int index = m_windows.indexOf(window);
    if (index < 0)
        return;
    m_windows.removeAt(index);
    for (int i = index; i < m_windows.size(); ++i)
        m_windows.at(i)->showArranged(i + 1);
    QTimer::singleShot(m_animationDuration, this, &NotifyManager::showNext);
}

void NotifyManager::onWindowClicked(NotifyWnd *window)
{
    const QVariantMap data = window->data();
    window->deleteLater();
    QTimer::singleShot(0, this, [this, data] { emit notifyDetail(data); });
}
