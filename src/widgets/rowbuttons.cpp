/*
 * Builds a table cell that owns its buttons and appends each one to the caller's list, which must
 * not be null and is not cleared first.
 */
#include "widgets/rowbuttons.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QWidget>

QWidget *makeRowButtonCell(QWidget *parent, const QList<RowButton> &buttons, QList<QPushButton *> *made)
{
    auto *cell = new QWidget(parent);
    auto *layout = new QHBoxLayout(cell);
    layout->setSpacing(20);
    layout->setContentsMargins(5, 3, 5, 3);
    // Equal stretches at both ends keep the buttons centred.
    layout->addStretch(1);
    for (const RowButton &b : buttons) {
        auto *button = new QPushButton(b.text, cell);
        button->setObjectName(QLatin1String(b.name));
        button->setMinimumWidth(90);
        layout->addWidget(button);
        made->append(button);
    }
    layout->addStretch(1);
    return cell;
}
