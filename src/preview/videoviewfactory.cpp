/*
 * Makes views through one replaceable creator function, falling back to the OpenGL view while none
 * is set.
 */
#include "preview/videoviewfactory.h"

#include "preview/plainvideowidget.h"
#include "preview/winvideowidget.h"

namespace VideoViewFactory {

namespace {
Creator &current()
{
    // Built on first use, so it exists whichever function is called first.
    static Creator creator;
    return creator;
}
} // namespace

VideoView *create(QWidget *parent)
{
    const Creator &make = current();
    return make ? make(parent) : createGlView(parent);
}

void setCreator(Creator creator)
{
    current() = std::move(creator);
}

Creator creator()
{
    return current();
}

VideoView *createGlView(QWidget *parent)
{
    return new WinVideoWidget(parent);
}

VideoView *createPlainView(QWidget *parent)
{
    return new PlainVideoWidget(parent);
}

} // namespace VideoViewFactory
