#pragma once

#include "preview/streamview.h"
#include "preview/videoframestore.h"

#include <QObject>

#include <atomic>

class QWidget;
struct AVFrame;

// What every live-video view offers its owner and the stream registry, whether it draws
// with OpenGL (WinVideoWidget) or on the CPU (the plain stand-in tests use where no GL
// context exists). The picture, its thinning and its watchdog live in the frame store;
// its signals signalUpdate() and nosignal(bool) are also the view widget's own.
class VideoView : public StreamView
{
public:
    VideoView();
    ~VideoView() override;
    VideoView(const VideoView &) = delete;
    VideoView &operator=(const VideoView &) = delete;

    // The widget to place in layouts and to show, hide and delete.
    virtual QWidget *widget() = 0;
    VideoFrameStore *frames() { return &m_frames; }
    const VideoFrameStore *frames() const { return &m_frames; }

    // See VideoFrameStore.
    void setFrame(const AVFrame *frame) override { m_frames.setFrame(frame); }
    void setFrozen(bool value) override { frozen.store(value); }
    bool isViewVisible() override;
    void setYuvData(const char *data, int length) { m_frames.setYuvData(data, length); }
    void showPicture(const char *data, int length) { m_frames.showPicture(data, length); }
    void setYuvSize(int width, int height) { m_frames.setYuvSize(width, height); }
    void getYuvData(char *dest, int *length, int capacity = VideoFrameStore::kDragBlockBytes)
    {
        m_frames.getYuvData(dest, length, capacity);
    }
    void showWaiting() { m_frames.showWaiting(); }

private:
    VideoFrameStore m_frames;

public:
    // Written directly by owners and the stream registry; read on decode threads.
    std::atomic<int> &skipMode;
    std::atomic<bool> &frozen;
};

// Gives a view widget the frame store's signals as its own and repaints it on each
// signalUpdate; pictures come on decode threads, so the repaint is queued to the GUI
// thread.
template<class Widget>
void connectVideoView(Widget *view)
{
    QObject::connect(view->frames(), &VideoFrameStore::signalUpdate, view, &Widget::signalUpdate);
    QObject::connect(view->frames(), &VideoFrameStore::nosignal, view, &Widget::nosignal);
    QObject::connect(view, &Widget::signalUpdate, view, &Widget::onUpdate);
}
