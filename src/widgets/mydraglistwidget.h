#pragma once

#include <QListWidget>
#include <QString>

// The list of free decoder nodes that are dragged onto the cells of a wall to bind
// them. Each item shows a label with the node's name (or address) and carries its
// label, address and name in the roles below.
class MyDragListWidget : public QListWidget
{
    Q_OBJECT
public:
    static constexpr int LabelRole = Qt::UserRole + 1; // the label widget, as a 64-bit integer
    static constexpr int AddressRole = Qt::UserRole + 2;
    static constexpr int NameRole = Qt::UserRole + 3;

    explicit MyDragListWidget(QWidget *parent = nullptr);

signals:
    void startDrag(QString ip, QString name);
    void endDrag(QString ip, QString name);

public slots:
    void onInsertItem(QString ip, QString name);
    // Removes the item with this address; the name is not used.
    void onDeleteItem(QString ip, QString name);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int m_pressX = 0;
    int m_pressY = 0;
    QString m_ip;
    QString m_name;
    // Only tested for null, never followed: the item may be gone by the release.
    QListWidgetItem *m_pressedItem = nullptr;
};
