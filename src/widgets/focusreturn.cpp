// Hands the keyboard back to the window a dialog was opened from when the dialog closes,
// never over a window shown after the dialog.
#include "widgets/focusreturn.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QHash>
#include <QPointer>
#include <QSharedPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace {

// A dialog run as a pop-up (the colour chooser): it grabs the keyboard while it shows,
// and when it goes the X keyboard does not come back to the window under it by itself,
// though Qt still counts that window active.
bool isPopupDialog(const QWidget *w)
{
    return w->windowType() == Qt::Popup && qobject_cast<const QDialog *>(w);
}

// A window that comes up to be worked in: a plain window or a dialog (one run as a pop-up
// too), not a menu, tool tip, tool window or a toast shown without taking the keyboard.
bool takesKeyboard(const QWidget *w)
{
    const Qt::WindowType type = w->windowType();
    return w->isWindow() && (type == Qt::Window || type == Qt::Dialog || isPopupDialog(w))
           && !w->testAttribute(Qt::WA_ShowWithoutActivating)
           && !w->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus);
}

class FocusReturn : public QObject
{
public:
    explicit FocusReturn(QObject *parent) : QObject(parent)
    {
        connect(qApp, &QGuiApplication::focusWindowChanged, this, &FocusReturn::onFocusWindowChanged);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Expose) {
            // The window being handed the keyboard is on the screen now: ask once more, as
            // an earlier request for a window not yet mapped again can be lost.
            if (m_handingTo && watched == m_handingTo->windowHandle() && m_handingTo->windowHandle()->isExposed()) {
                askKeyboard(m_handingTo);
                m_handingTo.clear();
            }
            return false;
        }
        if (event->type() != QEvent::Show && event->type() != QEvent::Hide)
            return false;
        auto *window = qobject_cast<QWidget *>(watched);
        if (!window || !takesKeyboard(window))
            return false;
        auto *dialog = qobject_cast<QDialog *>(window);
        if (event->type() == QEvent::Show) {
            noteShown(window);
            if (dialog)
                noteOpener(dialog);
        } else {
            if (window == m_handingTo)
                m_handingTo.clear();
            if (dialog)
                giveBack(dialog);
        }
        return false;
    }

private:
    void noteShown(QWidget *window)
    {
        if (!m_shownAt.contains(window))
            connect(window, &QObject::destroyed, this, [this, window] {
                m_shownAt.remove(window);
                m_openers.remove(window);
            });
        m_shownAt.insert(window, ++m_showCount);
    }

    // The window the operator was in when the dialog opened: the active one; while the
    // keyboard is between windows (the dialog before this one has just closed, and the
    // window it handed the keyboard back to is not active yet, as a box posted from the
    // closing dialog's handler finds it), the window that one hands it back to, else the
    // window that held the keyboard last; else (nothing was active, as before any click on
    // a screen without a window manager) the window of the dialog's parent.
    QWidget *operatorWindow(const QDialog *dialog) const
    {
        QWidget *active = QApplication::activeWindow();
        if (!active && m_closing)
            active = m_closing->opener;
        if (!active)
            active = m_keyboardWith;
        // A closed dialog hands on its own opener; the walk is bounded, as hidden windows
        // could name each other.
        for (int hops = 0; active && !active->isVisible() && hops < 16; ++hops)
            active = m_openers.value(active);
        if (!active || active == dialog || !active->isVisible())
            active = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
        return active == dialog ? nullptr : active;
    }

    void noteOpener(QDialog *dialog)
    {
        m_openers.insert(dialog, operatorWindow(dialog));
        // Without a window manager a window shown again stays where it lay in the stack,
        // under whatever was raised since: bring it up as a new one comes up.
        if (dialog->testAttribute(Qt::WA_WState_Created))
            dialog->raise();
    }

    // The newest visible window shown after the given count, if any.
    QWidget *shownSince(quint64 count) const
    {
        QWidget *newest = nullptr;
        quint64 newestAt = count;
        for (auto it = m_shownAt.constBegin(); it != m_shownAt.constEnd(); ++it) {
            if (it.value() > newestAt && it.key()->isVisible()) {
                newest = it.key();
                newestAt = it.value();
            }
        }
        return newest;
    }

    struct Closing
    {
        QPointer<QWidget> opener;
    };

    void giveBack(QDialog *dialog)
    {
        auto closing = QSharedPointer<Closing>::create();
        closing->opener = m_openers.value(dialog);
        const quint64 shownAt = m_shownAt.value(dialog);
        // Qt keeps the window under a pop-up active all along: only the X keyboard left it.
        const bool popup = isPopupDialog(dialog);
        m_closing = closing;
        // The keyboard is on its way back to the opener: a dialog opened before it arrives
        // (a box posted from this one's handler, after this one is gone) was opened there.
        if (m_keyboardWith == dialog || !m_keyboardWith)
            m_keyboardWith = closing->opener;
        // After the hide has run its course: a dialog that handed the keyboard to another
        // window of its own is left as it is, and a window shown after this dialog (one
        // opened as it closed) keeps the top: the keyboard goes there, not to the opener
        // under it. That window may be shown but not mapped yet, so not active yet.
        const QPointer<QDialog> closed = dialog;
        QTimer::singleShot(0, this, [this, closing, closed, shownAt, popup] {
            if (m_closing == closing)
                m_closing.reset();
            QWidget *active = QApplication::activeWindow();
            const bool keyboardLost = popup || !active || !active->isVisible() || active == closed.data();
            if (!keyboardLost)
                return;
            QWidget *target = shownSince(shownAt);
            if (!target)
                target = closing->opener;
            if (target && target->isVisible())
                handTo(target);
        });
    }

    // Raises the window and gives it the keyboard, asking again when it comes on the
    // screen, until it holds the keyboard or another window takes it.
    void handTo(QWidget *target)
    {
        target->raise();
        m_handingTo = target;
        askKeyboard(target);
    }

    static void askKeyboard(QWidget *target)
    {
        QWindow *handle = target->windowHandle();
        if (!handle)
            return;
        handle->requestActivate();
        // Qt forgets a window's activation when it hides but keeps it as the focus window
        // until the platform says otherwise; shown again before that, it holds the keyboard
        // without being made the active window again.
        if (QGuiApplication::focusWindow() == handle && QApplication::activeWindow() != target)
            QApplication::setActiveWindow(target);
    }

    void onFocusWindowChanged(QWindow *focus)
    {
        if (focus && m_handingTo)
            m_handingTo.clear();
        QWidget *active = QApplication::activeWindow();
        if (focus && active && takesKeyboard(active))
            m_keyboardWith = active;
    }

    QHash<QWidget *, quint64> m_shownAt;           // windows by the count at their last show
    quint64 m_showCount = 0;
    QHash<QWidget *, QPointer<QWidget>> m_openers; // dialogs by the window they were opened from
    QSharedPointer<Closing> m_closing;             // the last dialog closed, until it hands back
    QPointer<QWidget> m_handingTo;                 // the window the keyboard is on its way to
    QPointer<QWidget> m_keyboardWith;              // the window that held the keyboard last, or
                                                   // that a closed dialog hands it back to
};

} // namespace

namespace {

// Asks once more for the keyboard when the window is first exposed, then goes.
class KeyboardOnExpose : public QObject
{
public:
    KeyboardOnExpose(QWidget *window, QWindow *handle) : QObject(handle), m_window(window)
    {
        handle->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *handle = qobject_cast<QWindow *>(watched);
        if (event->type() == QEvent::Expose && handle && handle->isExposed()) {
            if (m_window && m_window->isVisible() && !m_window->isActiveWindow())
                m_window->activateWindow();
            deleteLater();
        }
        return false;
    }

private:
    QPointer<QWidget> m_window;
};

} // namespace

void giveKeyboardTo(QWidget *window)
{
    if (!window || !window->isVisible())
        return;
    window = window->window();
    window->raise();
    window->activateWindow();
    QWindow *handle = window->windowHandle();
    if (handle && !handle->isExposed() && !handle->findChild<KeyboardOnExpose *>(QString(), Qt::FindDirectChildrenOnly))
        new KeyboardOnExpose(window, handle);
}

void installFocusReturn(QApplication *app)
{
    static QPointer<FocusReturn> installed;
    if (installed)
        return;
    installed = new FocusReturn(app);
    app->installEventFilter(installed);
}
