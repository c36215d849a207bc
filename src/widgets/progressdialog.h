#pragma once

#include <QDialog>

class QLabel;
class QProgressIndicator;
class QPushButton;

// The busy panel as a frameless dialog of its own: the wheel, the tip and the optional
// cancel button on an opaque light panel.
class ProgressDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ProgressDialog(QWidget *parent = nullptr);
    ~ProgressDialog() override;

    void setSize(int w, int h);
    void setCancelVisible(bool visible);
    void setTipText(const QString &text);
    // Centres itself on w (the desktop when null), in its parent's coordinates.
    void moveToCenter(QWidget *w);
    void startAnimation();
    void stopAnimation();

    QProgressIndicator *wheel() const { return m_wheel; }

signals:
    void signalOnCancel();

public slots:
    void slotOnCancelClick();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    static constexpr int kTipWidth = 100; // at the least
    static constexpr int kCancelWidth = 80;

    QPushButton *m_cancel;
    QLabel *m_tip;
    QProgressIndicator *m_wheel;
};
