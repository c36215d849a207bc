#pragma once

#include <QString>
#include <QVariantMap>

// What GlobalData needs of the toast notifications it owns. The widgets layer supplies
// the real one through the notifier hook, so the environment object needs no widget.
class Notifier
{
public:
    virtual ~Notifier() = default;
    virtual void notify(const QString &title, const QString &body, const QVariantMap &data) = 0;
    // corner: 0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right; margins inward.
    virtual void setPosition(int corner, int marginX, int marginY) = 0;
    virtual void setDisplayTime(int ms) = 0;
    virtual void setNotifySize(int width, int height) = 0;
    virtual void setMaxCount(int count) = 0;
    virtual void setStyleSheet(const QString &styleSheet, const QString &theme) = 0;
};
