#pragma once

#include <QFrame>
#include <QString>

class CellLabel;
class QPushButton;

// One screen cell of the binding grid: its position, its resolution and the decoder
// bound to it, with a close button that asks the grid to unbind that decoder.
class CellFrame : public QFrame
{
    Q_OBJECT
public:
    explicit CellFrame(QWidget *parent = nullptr);

    // The cell's resolution, which the grid reads and writes; not the widget's size.
    int cellWidth = 1920;
    int cellHeight = 1080;

    QString ip() const { return m_ip; }
    QString name() const { return m_name; }
    // Shows the bound node (its name, or its address when unnamed) and the close button;
    // empty texts show the cell as free again.
    void setNode(const QString &ip, const QString &name);
    void setRowCol(int row, int col);
    int row() const { return m_row; }
    int col() const { return m_col; }
    void setIndexText(const QString &text);
    void setResolutionText(const QString &text);
    // 0 none, 1 in the row or column of the clicked cell, 2 the clicked cell; painted
    // only while highlighting is enabled.
    void setHighlightEnabled(bool enabled);
    void setHighlight(int state);
    int highlight() const { return m_highlight; }
    // Set while the cell is 100 pixels high or less: the node and resolution labels
    // hide, and a bound cell also hides its position label.
    bool compact() const { return m_compact; }

signals:
    void signalClicked(int row, int col);
    void signalUnbindClicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    CellLabel *m_indexLabel = nullptr;
    CellLabel *m_resolutionLabel = nullptr;
    CellLabel *m_nodeLabel = nullptr;
    QPushButton *m_closeButton = nullptr;
    QString m_ip;
    QString m_name;
    int m_row = 0;
    int m_col = 0;
    bool m_highlightEnabled = false;
    int m_highlight = 0;
    bool m_compact = false;
};
