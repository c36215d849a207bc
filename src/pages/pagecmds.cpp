/*
 * Reacts to clicks on user-command buttons and matrix buttons. Each slot identifies its button
 * through sender(), so it works only when invoked by a signal. Grouped and matrix buttons are then
 * matched against the page's control list, m_controls, by group or matrix id, while lock and check
 * states go to ThirdDataManager under the button's object name and are saved at once. A matrix
 * switch takes several clicks: input and output clicks only change the selection, and the take
 * button later turns it into commands.
 */
#include "pages/pagewidget.h"

#include "net/thirddatamanager.h"
#include "pages/cmdbuttons.h"
#include "pages/controltype.h"

#include <QStringList>

// User-command buttons and matrix command buttons.

void PageWidget::slotCmdButtonSelect()
{
    auto *clicked = qobject_cast<CmdButton *>(sender());
    if (!clicked)
        return;
    // Self-locking is tested before the group, so a locking button that also carries a group id
    // toggles alone and leaves the rest of its group as it was.
    if (clicked->selfLocking() > 0) {
        const bool wasSelected = clicked->isSelected();
        clicked->onSelectStatusChange(!wasSelected);
        // The stored value is the state before the click; nothing reads it back.
        ThirdDataManager *store = ThirdDataManager::instance();
        store->setValue(clicked->objectName(), wasSelected ? 1 : 0);
        store->slotSaveFile();
        return;
    }
    const int group = clicked->groupId();
    if (group <= 0)
        return; // a plain button sent its lists on press and release
    // The group behaves like radio buttons: the comparison gives true for the clicked button and
    // false for the others, so clicking the selected one again keeps it selected.
    for (const ControlRecord &record : qAsConst(m_controls)) {
        if (record.type != CtCmdButton)
            continue;
        auto *button = qobject_cast<CmdButton *>(record.widget);
        if (button && button->groupId() == group)
            button->onSelectStatusChange(button == clicked);
    }
}

void PageWidget::slotOnCmdStatusButtonChanged(bool checked)
{
    const QObject *button = sender();
    if (!button)
        return;
    ThirdDataManager *store = ThirdDataManager::instance();
    store->setValue(button->objectName(), checked ? 1 : 0);
    store->slotSaveFile();
}

void PageWidget::slotMatrixButtonClick()
{
    auto *clicked = qobject_cast<MatrixButton *>(sender());
    if (!clicked)
        return;
    const int matrix = clicked->matrixId;
    // The buttons of the clicked one's panel, in control-list order.
    QVector<MatrixButton *> panel;
    for (const ControlRecord &record : qAsConst(m_controls)) {
        if (record.type != CtMatrixButton)
            continue;
        auto *button = qobject_cast<MatrixButton *>(record.widget);
        if (button && button->matrixId == matrix)
            panel.append(button);
    }

    switch (clicked->role()) {
    case MatrixButton::Input:
        // A panel has one source at a time, so choosing an input deselects its other inputs.
        for (MatrixButton *button : qAsConst(panel))
            if (button->role() == MatrixButton::Input)
                button->onSelect(button == clicked);
        break;
    case MatrixButton::Output:
        // Outputs toggle independently, so one input can be routed to several of them.
        clicked->onSelect(!clicked->isSelected());
        break;
    case MatrixButton::Take: {
        QString input;
        QStringList outputs;
        // Every take clears the panel's selection, also when nothing can be sent.
        for (MatrixButton *button : qAsConst(panel)) {
            if (!button->isSelected())
                continue;
            if (button->role() == MatrixButton::Input)
                input = button->indexText;
            else if (button->role() == MatrixButton::Output)
                outputs.append(button->indexText);
            button->onSelect(false);
        }
        // The old commands are cleared before building. With input "2" and outputs "1" and "3"
        // selected, buildCommands runs for ("2", "1") and then ("2", "3"); without an input it
        // does not run at all.
        clicked->clearCommands();
        for (const QString &output : qAsConst(outputs))
            if (!input.isEmpty() && !output.isEmpty())
                clicked->buildCommands(input, output);
        clicked->sendCommands();
        break;
    }
    default:
        break;
    }
}
