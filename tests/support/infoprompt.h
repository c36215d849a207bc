#pragma once

#include "core/prompt.h"

#include <QStringList>

// Answers every information box with OK and keeps "title|text" of each, in order, with
// the notices (shown keeps both, as the operator is told; boxes and notices each apart).
// File dialogs are answered with fileAnswer (empty: cancelled); each keeps
// "caption|dir|filter".
class InfoPrompt : public Prompt
{
public:
    QMessageBox::StandardButton information(const QString &title, const QString &text, QMessageBox::StandardButtons,
                                            QMessageBox::StandardButton, QMessageBox::StandardButton) override
    {
        shown << title + "|" + text;
        boxes << title + "|" + text;
        return QMessageBox::Ok;
    }
    void notice(const QString &title, const QString &text) override
    {
        shown << title + "|" + text;
        notices << title + "|" + text;
    }
    QString openFileName(QWidget *, const QString &caption, const QString &dir, const QString &filter) override
    {
        fileDialogs << caption + "|" + dir + "|" + filter;
        return fileAnswer;
    }
    QStringList shown;
    QStringList boxes;
    QStringList notices;
    QString fileAnswer;
    QStringList fileDialogs;
};
