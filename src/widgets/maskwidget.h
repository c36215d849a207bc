#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>

// The translucent shade laid over a window while one of its dialogs is open. Mouse
// presses still reach the window below; moves and releases stop here.
class MaskWidget : public QWidget
{
    Q_OBJECT
public:
    explicit MaskWidget(QWidget *parent = nullptr);

    QColor bgColor() const { return m_bgColor; }

    // Shows or hides the shade over the whole screen of owner's top window. The shade
    // is made anew when the owner has moved to another top window since the last time.
    static void shadeWindowOf(QPointer<MaskWidget> &mask, QWidget *owner, bool show);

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
