#pragma once

#include <QFrame>

// A page-sized pop-up editor: the work happens on its panel, the page shows through
// around it, a click beside the panel closes the editor and Return submits. Escape is
// taken here so that it does not close the page's other pop-ups.
class EditorOverlay : public QFrame
{
    Q_OBJECT
public:
    explicit EditorOverlay(QWidget *parent = nullptr);

    QWidget *panel() const { return m_panel; }

signals:
    void signalExit();

protected:
    // What Return or Enter does.
    virtual void submit() = 0;

    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

    // Made by the editor's constructor.
    QWidget *m_panel = nullptr;
};
