#pragma once

#include <QColor>
#include <QColorDialog>
#include <QMessageBox>
#include <QPoint>
#include <QString>

class QAction;
class QDialog;
class QMenu;
class QWidget;

// Every message box, notice, confirmation and file dialog goes through one Prompt, so headless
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

    // A notice that holds nothing (a refused gesture and why): shown for a while where it
    // takes no click and no key, while the page goes on taking them.
    virtual void notice(const QString &title, const QString &text);

    // Runs a context menu modally at pos (global coordinates). Returns the action the
    // operator picked, already triggered, or null when the menu closed without a pick.
    virtual QAction *menu(QMenu *menu, const QPoint &pos);

    // Runs a modal dialog and returns its result (QDialog::Accepted or Rejected). Tests
    // fill the dialog's fields by object name and end it without an event loop of its own.
    virtual int exec(QDialog *dialog);

    // Runs a modal frameless colour dialog preset to initial. Returns the chosen colour,
    // or an invalid one when the operator cancelled.
    virtual QColor chooseColor(const QColor &initial, const QString &title, QColorDialog::ColorDialogOptions options);

    // Asks for one existing file to open. Returns its path, or an empty string when the
    // operator cancelled.
    virtual QString openFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter);

    // The file dialogs' filter for pictures, in the current language, its patterns kept.
    static QString pictureFilter();

    // The prompt in use; never null.
    static Prompt *current();
    // Installs a prompt (not owned); null restores the standard dialogs.
    static void install(Prompt *prompt);
};
