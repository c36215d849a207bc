#pragma once

// What a scene strip and a wall stack show, as the tests compare it. Header only: the
// test links the views.
#include "scenes/scenelistframe.h"
#include "wall/mywallstackedwidget.h"
#include "wall/wallwidget.h"
#include "widgets/myqlabel.h"

#include <QListWidget>
#include <QStringList>

// The names of the strip's shown items, in order.
inline QStringList shownNames(const SceneListFrame &strip)
{
    QStringList names;
    for (int row = 0; row < strip.listWidget()->count(); ++row)
        if (!strip.listWidget()->item(row)->isHidden())
            names.append(strip.labelAt(row)->text());
    return names;
}

// "type id" of every page of the stack, in stack order.
inline QStringList pagesOf(const MyWallStackedWidget *stack)
{
    QStringList out;
    for (int i = 0; i < stack->count(); ++i) {
        const auto *page = qobject_cast<const WallWidget *>(stack->widget(i));
        out.append(page ? QString("%1 %2").arg(page->wallType).arg(page->wallId) : QString("?"));
    }
    return out;
}
