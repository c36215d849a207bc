#pragma once

#include <QPoint>
#include <QRect>
#include <QString>
#include <QVector>
#include <QtGlobal>

class QWidget;

// The X server the test's windows are on, read and driven through a connection of its
// own, as the operator's screen sees it: which window lies on top (the stacking order of
// the root's children, bottom to top), where the keyboard is, and real pointer clicks and
// key presses through the XTEST extension, which the server delivers to whatever window
// is on top at that point, as it would a hand's.
class XScreen
{
public:
    XScreen();
    ~XScreen();
    XScreen(const XScreen &) = delete;
    XScreen &operator=(const XScreen &) = delete;

    // False without a display or without XTEST; why() then says what is missing.
    bool isOpen() const { return m_display != nullptr; }
    QString why() const { return m_why; }

    // The mapped root children, bottom to top.
    QVector<quint64> stacking() const;
    // The mapped root child on top at a point of the screen, 0 when none.
    quint64 topAt(const QPoint &global) const;
    // Whether the window of widget is mapped and the top one at the centre of part, a
    // widget inside it (its whole window when part is null).
    bool onTopAt(const QWidget *window, const QWidget *part = nullptr) const;
    // The X window holding the keyboard.
    quint64 inputFocus() const;
    // A window's place on the screen, and its title (empty when it has none); for the
    // windows of other processes, which the test has no widget of.
    QRect geometryOf(quint64 window) const;
    QString titleOf(quint64 window) const;

    // A left click at the centre of part; a press and release of the key named by an X
    // keysym (0xff1b is Escape).
    void click(const QWidget *part);
    void clickAt(const QPoint &global);
    void key(unsigned long keysym);

private:
    void sync() const;

    void *m_display = nullptr;
    QString m_why;
};
