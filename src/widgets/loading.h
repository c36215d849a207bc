#pragma once

#include <QWidget>

class QLabel;
class QProgressIndicator;
class QPushButton;

// The busy panel: tip line and optional cancel button on a white rounded panel, grown to
// show its tip's whole text.
class MyLoading : public QWidget
{
    Q_OBJECT
public:
    explicit MyLoading(QWidget *parent = nullptr);
    ~MyLoading() override;

    void setSize(int w, int h);
    void setCancelVisible(bool visible);
    void setTipText(const QString &text);
    // As a window of its own, on top of the others: no cancel button, just large enough
    // for the wheel and the whole text, centred on the screen, shown and turning.
    void showAsWindow(const QString &text);
    // Centres itself on w (the desktop when null), in its parent's coordinates.
    void moveToCenter(QWidget *w);
    void startAnimation();
    void stopAnimation();
    bool isAnimating() const;
    QProgressIndicator *wheel() const { return m_wheel; }
    QString tipText() const;

signals:
    void signalOnCancel();

public slots:
    void slotOnCancelClick();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    static constexpr int kTipWidth = 300; // at the least
    static constexpr int kCancelWidth = 120;

    QPushButton *m_cancel;
    QLabel *m_tip;
    QProgressIndicator *m_wheel;
};

// The busy panel laid over a whole window; the window stays visible through it.
class Loading : public QWidget
{
    Q_OBJECT
public:
    explicit Loading(QWidget *parent = nullptr);
    ~Loading() override;

    // These act on the inner panel, not on the overlay.
    void setSize(int w, int h);
    void setCancelVisible(bool visible);
    void setTipText(const QString &text);
    void moveToCenter(QWidget *w);
    void startAnimation();
    void stopAnimation();

    MyLoading *panel() const { return m_panel; }

signals:
    void signalOnCancel();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void centrePanel();

    MyLoading *m_panel;
};
