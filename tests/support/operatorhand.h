#pragma once

// The operator's hand on a plain X server with no window manager, as on a kiosk PC: one
// step after another, each waiting until its window is the one on top where the hand goes
// (for a key: the one holding the X keyboard), then a real click on a button of it or a
// real key, through XTEST. Header only, like the other widget helpers of the support
// library; the test links velstro_xscreen.
#include "xscreen.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QtTest>
#include <QWidget>

#include <functional>

namespace OperatorKeys {
constexpr unsigned long Escape = 0xff1b;
constexpr unsigned long Return = 0xff0d;
constexpr unsigned long BackSpace = 0xff08;
} // namespace OperatorKeys

// A shown top-level window by object name or class.
inline QWidget *visibleWindow(const QString &name)
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && (w->objectName() == name || w->inherits(name.toLatin1().constData())))
            return w;
    }
    return nullptr;
}

// Where the X keyboard is and the stacking, by the windows' object names.
inline QString screenState(const XScreen &screen)
{
    const auto nameOf = [](quint64 id) {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->testAttribute(Qt::WA_WState_Created) && quint64(w->effectiveWinId()) == id)
                return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                                 : w->objectName();
        }
        return QString::number(id, 16);
    };
    QStringList order;
    for (quint64 id : screen.stacking())
        order << nameOf(id);
    return QStringLiteral("the X keyboard is in %1; stacking bottom to top: %2")
        .arg(nameOf(screen.inputFocus()), order.join(", "));
}

// Whether part, inside its window, is what the window shows at part's centre (no sibling or
// pop-up child of the window over it).
inline bool shownAtItsCentre(const QWidget *part)
{
    const QWidget *window = part->window();
    const QWidget *at = window->childAt(part->mapTo(window, part->rect().center()));
    return at && (at == part || part->isAncestorOf(at));
}

// A step whose window never gets there is written down; the dialogs still open are then
// rejected, so no test hangs in a dialog's loop.
class OperatorHand : public QObject
{
public:
    struct Step
    {
        QString window;  // object name or class of the window expected on top
        QString button;  // object name of the button clicked in it; empty: the key
        unsigned long key = OperatorKeys::Escape;
        // Finds the button instead of its name (buttons Qt makes have none).
        std::function<QAbstractButton *(QWidget *window)> find = {};
        // Sees the window and the button as they are when the hand is about to act.
        std::function<void(QWidget *window, QAbstractButton *button)> look = {};
        // What else the step waits for (a pop-up inside the window to show).
        std::function<bool()> when = {};
    };

    OperatorHand(XScreen &screen, QList<Step> steps) : m_screen(screen), m_steps(std::move(steps))
    {
        connect(&m_tick, &QTimer::timeout, this, &OperatorHand::act);
    }
    void start() { m_tick.start(20); }
    bool over() const { return m_done == m_steps.size() || !m_stuck.isEmpty(); }
    QString stuck() const { return m_stuck; }
    int done() const { return m_done; }

private:
    void act()
    {
        if (!m_stuck.isEmpty()) {
            unwind();
            return;
        }
        if (m_done == m_steps.size()) {
            m_tick.stop();
            return;
        }
        const Step &step = m_steps.at(m_done);
        QWidget *window = visibleWindow(step.window);
        QAbstractButton *button = nullptr;
        if (window && step.find)
            button = step.find(window);
        else if (window && !step.button.isEmpty())
            button = window->findChild<QAbstractButton *>(step.button);
        const bool wantsButton = step.find || !step.button.isEmpty();
        // A key goes where the X keyboard is, whatever Qt counts active.
        const bool ready = window && window->isActiveWindow() && (!wantsButton || button) && (!step.when || step.when())
                           && (!button || (button->isVisible() && shownAtItsCentre(button)))
                           && m_screen.onTopAt(window, button)
                           && (button || m_screen.inputFocus() == quint64(window->effectiveWinId()));
        if (!ready) {
            // A hang guard in turns of the hand, not a time bound.
            if (++m_idle > 1000)
                m_stuck = describe(step, window);
            return;
        }
        m_idle = 0;
        ++m_done;
        if (step.look)
            step.look(window, button);
        if (button)
            m_screen.click(button);
        else
            m_screen.key(step.key);
    }

    QString describe(const Step &step, QWidget *window) const
    {
        if (!window)
            return QStringLiteral("step %1: %2 never showed").arg(m_done).arg(step.window);
        return QStringLiteral("step %1: %2 is %3the active window; %4")
            .arg(m_done)
            .arg(step.window, window->isActiveWindow() ? QString() : QStringLiteral("not "), screenState(m_screen));
    }

    void unwind()
    {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *dialog = qobject_cast<QDialog *>(w); dialog && dialog->isVisible() && dialog->isModal())
                dialog->reject();
        }
    }

    XScreen &m_screen;
    QList<Step> m_steps;
    int m_done = 0;
    int m_idle = 0;
    QString m_stuck;
    QTimer m_tick;
};

// Shows the operator's window and lets the operator click into it; false when it never
// comes on top with the keyboard.
inline bool operatorIn(const XScreen &screen, QWidget *window)
{
    window->show();
    window->activateWindow();
    return QTest::qWaitFor([&] { return window->isActiveWindow() && screen.onTopAt(window); }, 20000);
}

// Runs the hand to its end (it ends itself when a step never comes): empty when every step
// was taken and no dialog stayed open, else what went wrong.
inline QString runHand(OperatorHand &hand)
{
    hand.start();
    if (!QTest::qWaitFor([&] { return hand.over(); }, 300000))
        return QStringLiteral("the hand did not end");
    // Let the dialog loops still open unwind.
    const bool unwound = QTest::qWaitFor([] { return !QApplication::activeModalWidget(); }, 20000);
    if (!hand.stuck().isEmpty() || unwound)
        return hand.stuck();
    return QStringLiteral("a dialog stayed open after the hand's last step");
}
