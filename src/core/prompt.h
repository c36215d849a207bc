#pragma once

#include <QMessageBox>
#include <QPoint>
#include <QString>

class QAction;
class QDialog;
class QMenu;

// Every message box, confirmation and file dialog goes through one Prompt, so headless
// tests can install their own and answer without a window. The default shows Qt's
// standard dialogs. GUI thread only.
class Prompt
{
public:
    virtual ~Prompt();

    // An information box with no parent, modal; returns the button pressed.
    virtual QMessageBox::StandardButton information(const QString &title, const QString &text,
                                                    QMessageBox::StandardButtons buttons,
                                                    QMessageBox::StandardButton defaultButton,
                                                    QMessageBox::StandardButton escapeButton);

    // Runs a context menu modally at pos (global coordinates). Returns the action the
    // operator picked, already triggered, or null when the menu closed without a pick.
    virtual QAction *menu(QMenu *menu, const QPoint &pos);

    // Runs a modal dialog; returns its result (QDialog::Accepted or Rejected).
    virtual int exec(QDialog *dialog);

    // The prompt in use; never null.
    static Prompt *current();
    // Installs a prompt (not owned); null restores the standard dialogs.
    static void install(Prompt *prompt);
};
