#pragma once

#include "core/prompt.h"
#include "stallwait.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QLineEdit>
#include <QList>
#include <QPushButton>
#include <QSpinBox>
#include <QStringList>
#include <QTest>
#include <QVariant>
#include <QVector>

#include <functional>
#include <utility>

// Answers the dialogs that code under test runs through Prompt::exec, without a window:
// each dialog takes the next scripted answer, which fills fields by object name (a line
// edit takes text, a choice an item text or an index, a spin box a number) and then
// clicks a button by object name or accepts or rejects the dialog. A dialog with no
// answer left is rejected. Information boxes are kept as "title|text" and answered.
class DialogPrompt : public Prompt
{
public:
    struct Answer
    {
        QVector<std::pair<QString, QVariant>> fields;
        QString button;      // clicked when set, else accept decides
        bool accept = true;
    };

    QList<Answer> answers;
    QStringList dialogs;     // object names of the dialogs run, in order
    QStringList shown;       // information boxes and notices, as the operator is told
    QStringList notices;     // the notices alone
    QMessageBox::StandardButton reply = QMessageBox::Yes;
    // Called with each dialog as it starts, before its fields are filled.
    std::function<void(QDialog *)> look;

    QMessageBox::StandardButton information(const QString &title, const QString &text, QMessageBox::StandardButtons,
                                            QMessageBox::StandardButton, QMessageBox::StandardButton) override
    {
        shown << title + "|" + text;
        return reply;
    }

    void notice(const QString &title, const QString &text) override
    {
        shown << title + "|" + text;
        notices << title + "|" + text;
    }

    int exec(QDialog *dialog) override
    {
        dialogs << dialog->objectName();
        if (look)
            look(dialog);
        if (answers.isEmpty()) {
            dialog->reject();
            return dialog->result();
        }
        const Answer answer = answers.takeFirst();
        for (const auto &field : answer.fields)
            fill(dialog, field.first, field.second);
        if (answer.button.isEmpty()) {
            answer.accept ? dialog->accept() : dialog->reject();
            return dialog->result();
        }
        auto *button = dialog->findChild<QPushButton *>(answer.button);
        if (!button) {
            qWarning("DialogPrompt: no button %s", qPrintable(answer.button));
            dialog->reject();
            return dialog->result();
        }
        // The dialogs connect their buttons queued: wait until the dialog has ended.
        dialog->setResult(-1);
        button->click();
        if (!waitBeyondStalls([dialog] { return dialog->result() != -1; }, 5000)) {
            qWarning("DialogPrompt: %s did not end", qPrintable(dialog->objectName()));
            dialog->reject();
        }
        return dialog->result();
    }

private:
    static void fill(QDialog *dialog, const QString &name, const QVariant &value)
    {
        if (auto *edit = dialog->findChild<QLineEdit *>(name)) {
            edit->setText(value.toString());
        } else if (auto *choice = dialog->findChild<QComboBox *>(name)) {
            if (value.type() == QVariant::String)
                choice->setCurrentIndex(choice->findText(value.toString()));
            else
                choice->setCurrentIndex(value.toInt());
        } else if (auto *spin = dialog->findChild<QSpinBox *>(name)) {
            spin->setValue(value.toInt());
        } else {
            qWarning("DialogPrompt: no field %s", qPrintable(name));
        }
    }
};
