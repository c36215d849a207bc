/*
 * Shows Qt's dialogs, each blocking its caller until the operator answers, and hands notices to
 * GlobalData, which does not go through a dialog here. Callers reach the object in use through
 * current(), so installing another one redirects their later calls through the virtual methods.
 */
#include "core/prompt.h"

#include "core/globaldata.h"

#include <QCoreApplication>
#include <QDialog>
#include <QFileDialog>
#include <QMenu>

namespace {
// Long enough to read a sentence; the top right corner, off the pages' controls.
constexpr int kNoticeCorner = 1;
constexpr int kNoticeMs = 4000;
Prompt g_standardPrompt;
// Null means the standard prompt. Whoever installs another must keep it alive until it is
// replaced.
Prompt *g_currentPrompt = nullptr;
} // namespace

Prompt::~Prompt() = default;

QMessageBox::StandardButton Prompt::information(const QString &title, const QString &text,
                                                QMessageBox::StandardButtons buttons,
                                                QMessageBox::StandardButton defaultButton,
                                                QMessageBox::StandardButton escapeButton)
{
    QMessageBox box(QMessageBox::Information, title, text, buttons);
    // NoButton leaves the choice of the default button, and below of the escape button, to
    // QMessageBox.
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    if (escapeButton != QMessageBox::NoButton)
        box.setEscapeButton(escapeButton);
    const int result = box.exec();
    // When no button is recorded as clicked, the result of exec stands in for it.
    return box.clickedButton() ? box.standardButton(box.clickedButton())
                               : static_cast<QMessageBox::StandardButton>(result);
}

void Prompt::notice(const QString &title, const QString &text)
{
    GlobalData::instance()->notify(title, text, kNoticeCorner, kNoticeMs);
}

QAction *Prompt::menu(QMenu *menu, const QPoint &pos)
{
    return menu->exec(pos);
}

int Prompt::exec(QDialog *dialog)
{
    return dialog->exec();
}

QColor Prompt::chooseColor(const QColor &initial, const QString &title, QColorDialog::ColorDialogOptions options)
{
    QColorDialog dialog(initial);
    // As a popup the dialog closes on a click outside it, which counts as a cancel.
    dialog.setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    dialog.setWindowTitle(title);
    dialog.setOptions(options);
    if (dialog.exec() != QDialog::Accepted)
        return QColor();
    return dialog.selectedColor();
}

QString Prompt::openFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter)
{
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

QString Prompt::pictureFilter()
{
    // Translated on each call, so the text follows a change of language.
    return QCoreApplication::translate("Prompt", "Image Files (*.png *.jpeg *.jpg)");
}

Prompt *Prompt::current()
{
    return g_currentPrompt ? g_currentPrompt : &g_standardPrompt;
}

void Prompt::install(Prompt *prompt)
{
    g_currentPrompt = prompt;
}
