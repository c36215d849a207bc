#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;

// The face of a page pop-up that is not built yet: a shaded cover over the page with, in
// its middle, a panel holding the pop-up's title and a close button. The button and the
// Escape key emit closeRequested(), which each pop-up passes on as its own exit signal,
// so the page closes it as it would close the real one.
class StandInFrame : public QWidget
{
    Q_OBJECT
public:
    explicit StandInFrame(const QString &title, QWidget *parent = nullptr);

    QString title() const;
    QWidget *panel() const { return m_panel; }
    QPushButton *closeButton() const { return m_close; }

signals:
    void closeRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QWidget *m_panel = nullptr;
    QLabel *m_title = nullptr;
    QPushButton *m_close = nullptr;
};
