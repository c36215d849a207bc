#pragma once

#include "base/notifier.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QVariantMap>

class ArrangedWnd;
class NotifyCountWnd;
class NotifyWnd;

// Toast notifications: a bounded queue of waiting notifications, shown as stacked
// windows from one corner of the primary screen's available area, at most a fixed
// number at a time. GUI thread only.
class NotifyManager : public QObject, public Notifier
{
    Q_OBJECT
public:
    explicit NotifyManager(QObject *parent = nullptr);
    ~NotifyManager() override;

    // Queues a notification (dropped when more than 6 already wait) and shows what fits.
    void notify(const QString &title, const QString &body, const QVariantMap &data = QVariantMap()) override;

    // corner: 0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right; margins inward.
    void setPosition(int corner, int marginX, int marginY) override;
    void setDisplayTime(int ms) override;
    void setNotifySize(int width, int height) override;
    void setMaxCount(int count) override;
    // Registers or replaces the style sheet of a theme.
    void setStyleSheet(const QString &styleSheet, const QString &theme = QStringLiteral("default")) override;
    // The theme's style sheet, else the "default" one, else empty.
    QString styleSheet(const QString &theme = QStringLiteral("default")) const;

    int position() const { return m_corner; }
    QPoint basePoint() const { return m_basePoint; }
    QSize notifySize() const { return m_size; }
    int spacing() const { return m_spacing; }
    int animationDuration() const { return m_animationDuration; }
    int displayTime() const { return m_displayTime; }
    QString defaultIcon() const { return m_defaultIcon; }
    int maxCount() const { return m_maxCount; }
    int waitingCount() const { return m_queue.size(); }
    int shownCount() const { return m_windows.size(); }

    // Where the toast in place index (1 = first) goes, from the corner and base point.
    QPoint placePoint(int index) const;

    // The toasts on screen, place 1 first, and the counter of waiting ones.
    QList<NotifyWnd *> shownWindows() const { return m_windows; }
    NotifyCountWnd *counterWindow() const { return m_counter; }

signals:
    // A toast was clicked; carries its notification.
    void notifyDetail(const QVariantMap &data);

private:
    void showNext();
    void updateCounter();
    void onWindowDestroyed(NotifyWnd *window);
    void onWindowClicked(NotifyWnd *window);

    QList<QVariantMap> m_queue;
    QList<NotifyWnd *> m_windows;
    NotifyCountWnd *m_counter = nullptr;
    int m_maxCount = 5;
    bool m_showCounter = true;
    int m_displayTime = 10000;
    int m_animationDuration = 300;
    int m_spacing = 10;
    int m_corner = 3;
    QPoint m_basePoint;
    QSize m_size{320, 80};
    QString m_defaultIcon = QStringLiteral(":/Resources/img/icon/message_fill-1.png");
    QMap<QString, QString> m_styleSheets;
};
