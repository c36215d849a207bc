#pragma once

#include "db/wallnodetable.h"
#include "db/walltable.h"

#include <QFrame>
#include <QRect>
#include <QString>
#include <QVector>

#include <vector>

class CellFrame;
class QGridLayout;

// The picture of one wall in the binding dialog: one cell per screen. Binding a decoder
// to a cell or freeing it stores the change and sends the decoder its wall (or default
// matrix) set-up, one datagram per command.
class VirWall1 : public QFrame
{
    Q_OBJECT
public:
    explicit VirWall1(QWidget *parent = nullptr);

    // Loads the wall record and its cells; call before setGrid.
    void setWallId(int wallId);
    // Builds rows x cols cells and places the stored bindings and cell sizes; returns the
    // number of stored cells. The unit size is not used.
    int setGrid(int rows, int cols, int unitWidth, int unitHeight, bool highlightEnabled);
    // Frees every bound cell; each freed node is appended to out. False when out stays
    // empty (nothing is sent then).
    bool removeAllNodes(QVector<WallNodeInfo> &out);

    int wallId() const { return m_wallId; }
    int gridRows() const { return m_gridRows; }
    int gridCols() const { return m_gridCols; }
    // The cell at (row, col), or null outside the grid.
    CellFrame *cellAt(int row, int col) const;

public slots:
    // Binds the node to the cell under the cursor (read when this runs); the rectangle is
    // not used.
    void onDragSignalEnd(QRect rect, QString ip, QString name);
    void onUnbindClicked();
    void onCellClicked(int row, int col);

signals:
    void bindNode(QString ip, QString name);
    void unBindNode(QString ip, QString name);
    void signalCellClick(int row, int col, int width, int height);

private:
    void releaseNode(const QString &ip);
    void bindNodeToCell(const QString &ip, int row, int col);
    void sendWallSetup(const QString &ip, int row, int col);
    void removeNode(const QString &ip);

    QGridLayout *m_layout = nullptr;
    int m_wallId = 0;
    WallData m_wall;
    std::vector<WallNodeInfo> m_nodeRows; // as stored when setWallId ran
    int m_gridRows = 0;
    int m_gridCols = 0;
    bool m_highlightEnabled = false;
    std::vector<CellFrame *> m_cells; // row by row
};
