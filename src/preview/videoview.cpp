/*
 * Binds skipMode and frozen to the frame store's atomics, so writing them through the view steers
 * setFrame.
 */
#include "preview/videoview.h"

#include <QWidget>

VideoView::VideoView()
    : skipMode(m_frames.skipMode), frozen(m_frames.frozen)
{
}

VideoView::~VideoView() = default;

bool VideoView::isViewVisible()
{
    return widget()->isVisible();
}
