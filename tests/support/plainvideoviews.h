#pragma once

#include "preview/videoviewfactory.h"

// While it lives, the view factory makes the plain stand-in instead of the OpenGL view
// (for tests on the offscreen platform, which has no OpenGL); the previous creator comes
// back when it goes, also when a check fails.
class PlainVideoViews
{
public:
    PlainVideoViews()
        : m_previous(VideoViewFactory::creator())
    {
        VideoViewFactory::setCreator(&VideoViewFactory::createPlainView);
    }
    ~PlainVideoViews() { VideoViewFactory::setCreator(m_previous); }
    PlainVideoViews(const PlainVideoViews &) = delete;
    PlainVideoViews &operator=(const PlainVideoViews &) = delete;

private:
    VideoViewFactory::Creator m_previous;
};
