#pragma once

#include <QListWidget>
#include <QPoint>
#include <QSize>

// The list inside the preview strip: a press remembers where it was, moves with the
// left button held hand out the current tile's picture as a drag payload, and every
// release ends it.
class SiganlListWidget : public QListWidget
{
    Q_OBJECT
public:
    explicit SiganlListWidget(QWidget *parent = nullptr);

signals:
    void signalDragStart(char *buffer, int size, QSize size2);
    void signalDragEnd(char *buffer, int size);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QPoint m_pressPos;
};
