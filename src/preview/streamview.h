#pragma once

class QWidget;
struct AVFrame;

// What the stream registry needs of a view: a place for decoded pictures, the frozen
// flag that pausing sets, and whether the operator can see it. WinVideoWidget and its
// plain stand-in are such views; tests add sinks of their own.
class StreamView
{
public:
    virtual ~StreamView() = default;

    // One decoded picture, on a decode thread inside the registry's read lock; the picture
    // stays the caller's.
    virtual void setFrame(const AVFrame *frame) = 0;
    // Any thread: while set the view keeps its picture and its watchdog does nothing.
    virtual void setFrozen(bool frozen) = 0;
    // GUI thread only: visible on the shown page.
    virtual bool isViewVisible() = 0;
};
