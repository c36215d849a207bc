#pragma once

#include <QMessageBox>
#include <QString>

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

    // The prompt in use; never null.
    static Prompt *current();
    // Installs a prompt (not owned); null restores the standard dialogs.
    static void install(Prompt *prompt);
};
