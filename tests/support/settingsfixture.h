#pragma once

// What the wall list and node list tests set up for each test: a temporary folder, a
// fresh database holding the "admin" user, the dialogs answered by a scripted prompt,
// and the changed-walls and changed-sources flags cleared before and after.
#include "core/prompt.h"
#include "core/uidata.h"

#include "dbtestutil.h"
#include "dialogprompt.h"
#include "testenv.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTranslator>

#include <memory>

// The tests compare the source (Simplified Chinese) texts: no translator is installed.
inline void useSourceTexts()
{
    UIData::instance()->setLanguage(0);
    if (QTranslator *t = UIData::instance()->getTranslator())
        QCoreApplication::removeTranslator(t);
    if (QTranslator *t = UIData::instance()->getQtTranslator())
        QCoreApplication::removeTranslator(t);
}

struct SettingsFixture
{
    std::unique_ptr<TestEnv> env;
    std::unique_ptr<FreshDb> db;
    DialogPrompt *prompt = nullptr;

    // False when the folder or the database could not be made.
    bool setUp()
    {
        env = std::make_unique<TestEnv>();
        if (!env->isValid())
            return false;
        db = std::make_unique<FreshDb>();
        if (!db->files.isValid() || db->mainExec("INSERT INTO dp_user (id, name, pwd) VALUES (0, 'admin', '')") != 0)
            return false;
        prompt = new DialogPrompt;
        Prompt::install(prompt);
        clearChangeFlags();
        return true;
    }

    // False when a database lock was left held.
    bool tearDown()
    {
        Prompt::install(nullptr);
        delete prompt;
        prompt = nullptr;
        clearChangeFlags();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const bool free = dbMutexFree();
        db.reset();
        env.reset();
        return free;
    }

    static void clearChangeFlags()
    {
        UIData::instance()->setWallsChanged(false);
        UIData::instance()->setSourcesChanged(false);
    }
};
