// Hands the keyboard back to the window a dialog was opened from when the dialog closes.
#include "widgets/focusreturn.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QWidget>

namespace {

class FocusReturn : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Show && event->type() != QEvent::Hide)
            return false;
        auto *dialog = qobject_cast<QDialog *>(watched);
        if (!dialog || !dialog->isWindow())
            return false;
        if (event->type() == QEvent::Show)
            noteOpener(dialog);
        else
            giveBack(dialog);
        return false;
    }

private:
    // The window active when the dialog opened; else (nothing was active, as before any
    // click on a screen without a window manager) the window of its parent.
    void noteOpener(QDialog *dialog)
    {
        QWidget *opener = QApplication::activeWindow();
        if (!opener || opener == dialog)
            opener = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
        if (opener && opener != dialog)
            m_openers.insert(dialog, opener);
        else
            m_openers.remove(dialog);
        // A dialog destroyed while shown never hides: forget it with the object.
        if (!m_watched.contains(dialog)) {
            m_watched.insert(dialog);
            connect(dialog, &QObject::destroyed, this, [this, dialog] {
                m_openers.remove(dialog);
                m_watched.remove(dialog);
            });
        }
    }

    void giveBack(QDialog *dialog)
    {
        const QPointer<QWidget> opener = m_openers.take(dialog);
        if (!opener)
            return;
        // After the hide has run its course: a dialog that handed the keyboard to another
        // window of its own (a following dialog) is left as it is.
        const QPointer<QDialog> closed = dialog;
        QTimer::singleShot(0, opener, [opener, closed] {
            QWidget *active = QApplication::activeWindow();
            const bool keyboardLost = !active || !active->isVisible() || active == closed.data();
            if (opener && opener->isVisible() && keyboardLost) {
                opener->raise();
                opener->activateWindow();
            }
        });
    }

    QHash<QDialog *, QPointer<QWidget>> m_openers;
    QSet<QDialog *> m_watched; // dialogs whose end is already followed
};

} // namespace

void installFocusReturn(QApplication *app)
{
    static QPointer<FocusReturn> installed;
    if (installed)
        return;
    installed = new FocusReturn(app);
    app->installEventFilter(installed);
}
