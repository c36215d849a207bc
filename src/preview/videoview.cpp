#include "preview/videoview.h"

VideoView::VideoView()
    : skipMode(m_frames.skipMode), frozen(m_frames.frozen)
{
}

VideoView::~VideoView() = default;
