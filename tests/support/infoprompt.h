#pragma once

#include "core/prompt.h"

#include <QStringList>

// Answers every information box with OK and keeps "title|text" of each, in order.
class InfoPrompt : public Prompt
{
public:
    QMessageBox::StandardButton information(const QString &title, const QString &text, QMessageBox::StandardButtons,
                                            QMessageBox::StandardButton, QMessageBox::StandardButton) override
    {
        shown << title + "|" + text;
        return QMessageBox::Ok;
    }
    QStringList shown;
};
