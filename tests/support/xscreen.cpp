#include "xscreen.h"

#include <QWidget>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace {

Display *dpy(void *d)
{
    return static_cast<Display *>(d);
}

Window windowOf(const QWidget *widget)
{
    // A top-level's own X window; never ask a child for one (that would make it native).
    return Window(widget->window()->effectiveWinId());
}

QPoint centreOf(const QWidget *widget)
{
    return widget->mapToGlobal(widget->rect().center());
}

} // namespace

XScreen::XScreen()
{
    Display *d = XOpenDisplay(nullptr);
    if (!d) {
        m_why = QStringLiteral("no X display to open");
        return;
    }
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(d, &event, &error, &major, &minor)) {
        XCloseDisplay(d);
        m_why = QStringLiteral("the X server has no XTEST extension");
        return;
    }
    m_display = d;
}

XScreen::~XScreen()
{
    if (m_display)
        XCloseDisplay(dpy(m_display));
}

void XScreen::sync() const
{
    XSync(dpy(m_display), False);
}

QVector<quint64> XScreen::stacking() const
{
    QVector<quint64> out;
    if (!m_display)
        return out;
    sync();
    Display *d = dpy(m_display);
    Window root = 0, parent = 0;
    Window *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count))
        return out;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes a;
        if (XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable)
            out.append(children[i]);
    }
    if (children)
        XFree(children);
    return out;
}

quint64 XScreen::topAt(const QPoint &global) const
{
    const QVector<quint64> windows = stacking();
    Display *d = dpy(m_display);
    for (int i = windows.size() - 1; i >= 0; --i) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(d, Window(windows.at(i)), &a))
            continue;
        const int edge = 2 * a.border_width;
        if (global.x() >= a.x && global.y() >= a.y && global.x() < a.x + a.width + edge
            && global.y() < a.y + a.height + edge)
            return windows.at(i);
    }
    return 0;
}

bool XScreen::onTopAt(const QWidget *window, const QWidget *part) const
{
    if (!m_display || !window || !window->isVisible())
        return false;
    return topAt(centreOf(part ? part : window->window())) == windowOf(window);
}

quint64 XScreen::inputFocus() const
{
    if (!m_display)
        return 0;
    sync();
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(dpy(m_display), &focus, &revert);
    return focus;
}

QRect XScreen::geometryOf(quint64 window) const
{
    if (!m_display)
        return QRect();
    sync();
    XWindowAttributes a;
    if (!XGetWindowAttributes(dpy(m_display), Window(window), &a))
        return QRect();
    return QRect(a.x, a.y, a.width, a.height);
}

QString XScreen::titleOf(quint64 window) const
{
    if (!m_display)
        return QString();
    sync();
    Display *d = dpy(m_display);
    const Atom name = XInternAtom(d, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    QString title;
    if (XGetWindowProperty(d, Window(window), name, 0, 1024, False, utf8, &type, &format, &count, &after, &data)
            == Success
        && data && type == utf8 && format == 8)
        title = QString::fromUtf8(reinterpret_cast<const char *>(data), int(count));
    if (data)
        XFree(data);
    return title;
}

void XScreen::click(const QWidget *part)
{
    clickAt(centreOf(part));
}

void XScreen::clickAt(const QPoint &at)
{
    if (!m_display)
        return;
    Display *d = dpy(m_display);
    XTestFakeMotionEvent(d, -1, at.x(), at.y(), CurrentTime);
    XTestFakeButtonEvent(d, 1, True, CurrentTime);
    XTestFakeButtonEvent(d, 1, False, CurrentTime);
    sync();
}

void XScreen::key(unsigned long keysym)
{
    if (!m_display)
        return;
    Display *d = dpy(m_display);
    const KeyCode code = XKeysymToKeycode(d, KeySym(keysym));
    XTestFakeKeyEvent(d, code, True, CurrentTime);
    XTestFakeKeyEvent(d, code, False, CurrentTime);
    sync();
}
