#pragma once

#include <functional>

class QWidget;
class VideoView;

// Every live-video view is made here. The program makes OpenGL views; tests without an
// OpenGL context install the plain stand-in. GUI thread only.
namespace VideoViewFactory {

using Creator = std::function<VideoView *(QWidget *parent)>;

VideoView *create(QWidget *parent = nullptr);

// An empty creator restores the OpenGL view.
void setCreator(Creator creator);
Creator creator();

VideoView *createGlView(QWidget *parent);
VideoView *createPlainView(QWidget *parent);

} // namespace VideoViewFactory
