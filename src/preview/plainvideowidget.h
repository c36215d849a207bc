#pragma once

#include "preview/videoview.h"

#include <QWidget>

// The stand-in for WinVideoWidget where no OpenGL context exists (offscreen tests): the
// same frame store, the same signals, the current picture converted on the CPU and
// stretched over the widget, so grabs of tiles and windows show real pictures. The
// watchdog starts at the first show, where the OpenGL view sets itself up.
class PlainVideoWidget : public QWidget, public VideoView
{
    Q_OBJECT
public:
    explicit PlainVideoWidget(QWidget *parent = nullptr);
    ~PlainVideoWidget() override;

    QWidget *widget() override { return this; }

signals:
    void signalUpdate();
    void nosignal(bool enable);

public slots:
    void onUpdate();
    void onTimerout();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    bool m_watchdogStarted = false;
};
