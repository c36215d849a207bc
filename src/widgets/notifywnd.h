#pragma once

#include <QVariantMap>
#include <QWidget>

class NotifyManager;
class QLabel;
class QPropertyAnimation;

// A window that takes a numbered place of the manager's stack: it fades in when placed,
// glides when its place changes and fades out when taken out (place 0).
class ArrangedWnd : public QWidget
{
    Q_OBJECT
public:
    explicit ArrangedWnd(NotifyManager *manager, QWidget *parent = nullptr);

    void showArranged(int index);
    int place() const { return m_place; }

signals:
    void clicked();
    void rclicked();
    // At the end of a fade-in (true) or of a fade-out (false).
    void visibleChanged(bool visible);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    // The part of the window that shows: the window less a 3 px margin, corners rounded
    // by 4 px. The window is cut to it.
    QRect panelRect() const;

    NotifyManager *m_manager;

private:
    QPropertyAnimation *animate(const QByteArray &property, const QVariant &to);

    int m_place = 0;
};

// One toast: icon, title, body cut to fit, and a close button.
class NotifyWnd : public ArrangedWnd
{
    Q_OBJECT
public:
    explicit NotifyWnd(NotifyManager *manager, QWidget *parent = nullptr);

    void showNotify(const QVariantMap &data);
    QVariantMap data() const { return m_data; }

private:
    void onVisibleChanged(bool visible);

    QVariantMap m_data;
    QLabel *m_icon;
    QLabel *m_title;
    QLabel *m_body;
};

// How many notifications still wait while every toast place is taken; blinks.
class NotifyCountWnd : public ArrangedWnd
{
    Q_OBJECT
public:
    explicit NotifyCountWnd(NotifyManager *manager, QWidget *parent = nullptr);

    void setNum(int n);
    QString numText() const;
    bool isBlinking() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_icon;
    QLabel *m_count;
    QPropertyAnimation *m_blink;
};
