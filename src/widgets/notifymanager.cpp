#include "widgets/notifymanager.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

namespace {

// More than this many waiting notifications: further ones are dropped.
constexpr int kMaxWaiting = 6;

QRect availableArea()
{
    QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

// One toast: title, body and a close button in a frame. It places itself without
// animation, stays for its display time and then goes away.
class NotifyWnd : public QWidget
{
public:
    NotifyWnd(NotifyManager *manager, const QVariantMap &data) : QWidget(nullptr), m_manager(manager), m_data(data)
    {
        setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_DeleteOnClose);
        setFixedSize(manager->notifySize());

        auto *frame = new QFrame(this);
        frame->setObjectName(QStringLiteral("notify-background"));
        frame->setGeometry(3, 3, width() - 6, height() - 6);
        auto *layout = new QVBoxLayout(frame);
        layout->setSpacing(6);
        auto *title = new QLabel(data.value(QStringLiteral("title")).toString(), frame);
        title->setObjectName(QStringLiteral("notify-title"));
        title->setAlignment(Qt::AlignCenter);
        auto *body = new QLabel(data.value(QStringLiteral("body")).toString(), frame);
        body->setObjectName(QStringLiteral("notify-body"));
        body->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        body->setWordWrap(true);
        layout->addWidget(title);
        layout->addWidget(body, 1);
        auto *close = new QPushButton(QStringLiteral("×"), frame);
        close->setObjectName(QStringLiteral("notify-close-btn"));
        close->setFixedSize(24, 24);
        close->move(frame->width() - 24, 0);
        connect(close, &QPushButton::clicked, this, &QWidget::close);

        const QString sheet = data.value(QStringLiteral("styleSheet")).toString();
        const QString theme = data.value(QStringLiteral("theme")).toString();
        setStyleSheet(!sheet.isEmpty() ? sheet : manager->styleSheet(theme.isEmpty() ? QStringLiteral("default") : theme));

        bool ok = false;
        int ms = data.value(QStringLiteral("displayTime")).toInt(&ok);
        if (!ok)
            ms = manager->displayTime();
        QTimer::singleShot(ms, this, &QWidget::close);
    }

    const QVariantMap &data() const { return m_data; }

protected:
    // Any click ends the toast at once; a left click also reports its notification.
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton) {
            NotifyManager *manager = m_manager;
            const QVariantMap data = m_data;
            QTimer::singleShot(0, manager, [manager, data] { emit manager->notifyDetail(data); });
        }
        close();
    }

private:
    NotifyManager *m_manager;
    QVariantMap m_data;
};

} // namespace

NotifyManager::NotifyManager(QObject *parent) : QObject(parent)
{
    const QRect area = availableArea();
    m_basePoint = area.bottomRight() - QPoint(10, 10);
    m_styleSheets.insert(QStringLiteral("default"),
                         QStringLiteral("#notify-background {background: white;border-radius: 4px;}"
                                        "#notify-title{font-weight: bold;font-size: 14px;color: #333333;}"
                                        "#notify-body{font-size: 12px;color: #444444;}"
                                        "#notify-close-btn{ border: 0;color: #999999;}"
                                        "#notify-close-btn:hover{ background: #cccccc;}"));
}

NotifyManager::~NotifyManager()
{
    const QList<QWidget *> windows = m_windows;
    m_windows.clear();
    for (QWidget *w : windows) {
        disconnect(w, nullptr, this, nullptr);
        delete w;
    }
}

void NotifyManager::notify(const QString &title, const QString &body, const QVariantMap &data)
{
    if (m_queue.size() > kMaxWaiting)
        return;
    QVariantMap entry = data;
    entry.insert(QStringLiteral("title"), title);
    entry.insert(QStringLiteral("body"), body);
    m_queue.append(entry);
    while (m_windows.size() < m_maxCount && !m_queue.isEmpty())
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

void NotifyManager::showNext()
{
    if (m_windows.size() >= m_maxCount || m_queue.isEmpty())
        return;
    auto *wnd = new NotifyWnd(this, m_queue.takeFirst());
    m_windows.append(wnd);
    wnd->move(placePoint(m_windows.size()));
    wnd->show();
    connect(wnd, &QObject::destroyed, this, &NotifyManager::onWindowDestroyed);
}

void NotifyManager::onWindowDestroyed(QObject *window)
{
    const int index = m_windows.indexOf(static_cast<QWidget *>(window));
    if (index < 0)
        return;
    m_windows.removeAt(index);
    for (int i = index; i < m_windows.size(); ++i)
        m_windows.at(i)->move(placePoint(i + 1));
    QTimer::singleShot(m_animationDuration, this, &NotifyManager::showNext);
}
