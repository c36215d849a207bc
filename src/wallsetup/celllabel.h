#pragma once

#include <QLabel>
#include <QString>

// A label of a binding-grid cell that takes dropped text. It remembers where it was
// pressed and the display text of the node bound to its cell; moving the mouse over it
// starts no drag.
class CellLabel : public QLabel
{
    Q_OBJECT
public:
    explicit CellLabel(QWidget *parent = nullptr);

    void setNodeText(const QString &text);
    QString nodeText() const { return m_nodeText; }

signals:
    void signalDrop(QString text);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    int m_pressX = 0;
    int m_pressY = 0;
    QString m_nodeText;
};
