#pragma once

#include <QDialog>

class QPushButton;
class VirWall1;

// The dialog that binds decoders to the cells of a wall: the wall's grid of cells, where
// a cell's close button frees its decoder, and the cancel button.
class BindNodeDlg : public QDialog
{
    Q_OBJECT
public:
    explicit BindNodeDlg(QWidget *parent = nullptr);

    void setWall(int wallId, int nodeType);
    void setGrid(int rows, int cols, int unitWidth, int unitHeight);

    int wallId() const { return m_wallId; }
    int nodeType() const { return m_nodeType; }
    int rows() const { return m_rows; }
    int cols() const { return m_cols; }
    int unitWidth() const { return m_unitWidth; }
    int unitHeight() const { return m_unitHeight; }
    VirWall1 *frame() const { return m_frame; }

private:
    VirWall1 *m_frame = nullptr;
    QPushButton *m_cancelBtn = nullptr;
    int m_wallId = -1;
    int m_nodeType = 0;
    int m_rows = 0;
    int m_cols = 0;
    int m_unitWidth = 0;
    int m_unitHeight = 0;
};
