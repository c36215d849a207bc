#pragma once

#include <QColor>
#include <QWidget>

// The translucent shade laid over a window while one of its dialogs is open. Mouse
// presses still reach the window below; moves and releases stop here.
class MaskWidget : public QWidget
{
    Q_OBJECT
public:
    explicit MaskWidget(QWidget *parent = nullptr);

    QColor bgColor() const { return m_bgColor; }

public slots:
    // Takes effect at the next paint.
    void setBgColor(QColor bgColor);
    void setOpacity(double opacity);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    QColor m_bgColor{233, 233, 233, 80};
};
