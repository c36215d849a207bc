#pragma once

// The page files shipped in Resources, as the build lays them out in the run folder, and
// a page built from them. Header only, like the other page fixtures: the test links the
// pages layer.
#include "pages/pagewidget.h"

#include "pagefixturedb.h"
#include "plainvideoviews.h"
#include "testenv.h"
#include "testfiles.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopedPointer>

#include <functional>

inline QString configDir(const QString &lang)
{
    return TestEnv::runDir() + "/Resources/data/Project/config/" + lang;
}

inline QJsonObject readJson(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

// Page 0 (or another) of a language's index, built on the page fixture database (a 2 x 2
// wall, which is current, and three encoder sources) in a test environment of its own.
class ShippedPage
{
public:
    // edit, when given, changes each element of the page file first (in the environment's
    // copy of the run folder's Resources).
    explicit ShippedPage(const QString &lang, const std::function<void(QJsonObject &)> &edit = {}, int index = 0)
    {
        const QJsonArray pages = readJson(configDir(lang) + "/project.projectui").value("Page").toArray();
        if (!env.isValid() || !db.fill() || pages.size() <= index)
            return;
        QString file = configDir(lang) + '/' + pages[index].toObject().value("File").toString();
        if (edit) {
            file = env.path("Resources/data/Project/config/" + lang + '/' + pages[index].toObject().value("File").toString());
            QJsonObject root = readJson(file);
            QJsonArray elements = root.value("Control").toArray();
            for (int i = 0; i < elements.size(); ++i) {
                QJsonObject e = elements[i].toObject();
                edit(e);
                elements[i] = e;
            }
            root["Control"] = elements;
            if (!writeFile(file, QJsonDocument(root).toJson()))
                return;
        }
        page.reset(new PageWidget(1, pages[index].toObject().value("MainPage").toInt(), file));
    }

    TestEnv env;
    PlainVideoViews plainViews;
    PageFixtureDb db;
    QScopedPointer<PageWidget> page;
};
