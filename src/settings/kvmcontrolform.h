#pragma once

#include <QPoint>
#include <QWidget>

class QLabel;
class QToolButton;

// The KVM window's title bar floating over the preview: the source name, the offsets
// button and the close button, in a translucent red bar that the operator can drag.
class KvmControlForm : public QWidget
{
    Q_OBJECT
public:
    explicit KvmControlForm(QWidget *parent = nullptr);

    void setTitle(const QString &title);
    QString title() const;
    QToolButton *offsetsButton() const { return toolButton_2; }
    QToolButton *closeButton() const { return toolButton; }

signals:
    void signalHide();
    void signalSetPos();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *label_2 = nullptr;
    QToolButton *toolButton_2 = nullptr; // offsets
    QToolButton *toolButton = nullptr;   // close
    bool m_dragging = false;
    QPoint m_pressGlobal;
    QPoint m_pressCorner;
};
