#pragma once

// A panel page without controls, driven the way its wall stack and buttons drive it, for
// the tests of the page's editors and pop-ups. Header only; the tests link the pages.
#include "core/prompt.h"
#include "core/uidata.h"
#include "pages/pagewidget.h"
#include "wall/mywallstackedwidget.h"

#include "infoprompt.h"
#include "testenv.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QScopedPointer>

#include <cstring>

// Answers boxes like InfoPrompt and context menus by picking the action named pick
// (none when empty); keeps "class|frameless|translucent|action texts" of each menu.
class MenuPrompt : public InfoPrompt
{
public:
    QAction *menu(QMenu *menu, const QPoint &) override
    {
        QStringList texts;
        QAction *chosen = nullptr;
        for (QAction *action : menu->actions()) {
            texts << action->text();
            if (!pick.isEmpty() && action->text() == pick)
                chosen = action;
        }
        menus << QStringLiteral("%1|%2|%3|%4")
                     .arg(menu->property("class").toString())
                     .arg(menu->windowFlags().testFlag(Qt::FramelessWindowHint))
                     .arg(menu->testAttribute(Qt::WA_TranslucentBackground))
                     .arg(texts.join(','));
        if (chosen)
            chosen->trigger();
        return chosen;
    }
    QString pick;
    QStringList menus;
};

// The wall and pre-layout state come from the page's actions for its stack's reports;
// a test that needs them fails when the page does not keep them.
#define SET_WALL(fixture, type, id)                                                                               \
    do {                                                                                                           \
        if (!(fixture).setWall(type, id))                                                                          \
            QFAIL("the page does not keep the wall its stack reports");                                            \
    } while (0)
#define SET_PRE_LAYOUT(fixture, mode)                                                                              \
    do {                                                                                                           \
        if (!(fixture).setPreLayout(mode))                                                                         \
            QFAIL("the page does not keep the pre-layout mode its stack reports");                                 \
    } while (0)

// Runs what is posted, deferred deletions included, so messages and deletions are done.
inline void settle()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// An encoder (type 1) or other source record with the given id, address and main URL.
inline SourceInfo sourceRecord(const char *id, int type, const char *ip, const char *url)
{
    SourceInfo s;
    std::memset(&s, 0, sizeof s);
    std::strncpy(s.id, id, sizeof s.id - 1);
    s.type = type;
    std::strncpy(s.ip, ip, sizeof s.ip - 1);
    std::strncpy(s.media_url, url, sizeof s.media_url - 1);
    return s;
}

// The page, shown at the offscreen screen's 800 x 576, with a wall stack that reports
// nodes to it like the page's own stack does, in the source language. The window-source
// reader and the prompt are installed while it lives and restored when it goes, also
// after a failed check.
class PopupPage
{
public:
    // Without a page file the page has no controls.
    explicit PopupPage(const TestEnv &env, const QString &pageFile = QString())
        : page(new PageWidget(1, 0, pageFile.isEmpty() ? env.path("missing.json") : pageFile))
    {
        Prompt::install(&prompt);
        // Messages are checked in the source language (Simplified Chinese, 0).
        UIData::instance()->setLanguage(0);
        QObject::connect(&reporter, &MyWallStackedWidget::signalGetCurrentNode, page.data(),
                         &PageWidget::slotGetCurrentNode);
        PageWidget::setWindowSourceReader([this](QObject *) { return windowSource; });
        page->show();
    }
    ~PopupPage()
    {
        page.reset();
        settle();
        PageWidget::setWindowSourceReader({});
        Prompt::install(nullptr);
    }

    // Both report whether the page took the value: it keeps them once its actions for
    // the stack's reports are in place.
    bool setWall(int type, int id)
    {
        page->slotOnWallChange(type, id);
        return page->currentWallType() == type && page->currentWallId() == id;
    }
    bool setPreLayout(int mode)
    {
        page->slotGetPreLayoutData(page->currentWallType(), page->currentWallId(), mode);
        return page->preLayoutMode() == mode;
    }
    void reportNode(const QString &ip, int model) { emit reporter.signalGetCurrentNode(ip, model); }

    // The page's children of class T.
    template<typename T>
    QList<T *> popups() const
    {
        return page->findChildren<T *>(QString(), Qt::FindDirectChildrenOnly);
    }
    // The messages shown so far, once the posted ones have been shown.
    QStringList messages()
    {
        settle();
        return prompt.shown;
    }

    MenuPrompt prompt;
    MyWallStackedWidget reporter;
    SourceInfo windowSource{};
    QScopedPointer<PageWidget> page;
};
