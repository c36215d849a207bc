// What stored rows cost the GUI thread at start: the scene strip of a wall and the source
// preview strip built as the page builds them, with no rows stored and then with a
// million scenes of the wall and a million sources. For each: the time from the start of
// the build to the GUI thread's first answer (a queued call posted when the build
// begins), the rows the views took from the database, and the thumbnails or tiles built.
// The whole reading of each table is timed beside them, for what a view that read it
// whole would pay before its first answer. With "tree" the source group tree is timed once
// at the same count, every source granted to the user, with the items it built.
// Run by hand, for example:
//   build-tests/bin/bench_storedrows [rows 1000000] [repeats 5] [tree]
#include "db/dboperation.h"
#include "db/sourcetable.h"
#include "db/wallscenetable.h"
#include "db/walltable.h"
#include "scenes/scenelistframe.h"
#include "sources/previewframe.h"
#include "sources/srcgrouplistwidget.h"

#include "benchcommon.h"
#include "netns.h"
#include "residentsize.h"
#include "scenerows.h"
#include "viewenv.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

struct Answer
{
    qint64 ms = 0;
    quint64 rows = 0;
    int widgets = 0;
};

// Builds a view in the event loop's first turn and waits for a call queued before it.
Answer firstAnswer(const std::function<int()> &build)
{
    Answer answer;
    QElapsedTimer clock;
    bool answered = false;
    const quint64 before = SQLiteDB::Statement::rowsStepped();
    clock.start();
    QTimer::singleShot(0, [&] { answer.widgets = build(); });
    QMetaObject::invokeMethod(qApp, [&] {
        answer.ms = clock.elapsed();
        answered = true;
    }, Qt::QueuedConnection);
    while (!answered)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    answer.rows = SQLiteDB::Statement::rowsStepped() - before;
    return answer;
}

std::unique_ptr<SceneListFrame> sceneStrip;
std::unique_ptr<PreviewFrame> previewStrip;

int buildSceneStrip()
{
    // The page builder's calls, then the page's wall.
    sceneStrip = std::make_unique<SceneListFrame>();
    sceneStrip->setItemStyle("#ffffff", "#c0c0c0", "#203040", "#304050", QString(), QString());
    sceneStrip->setGeometry(0, 0, 1000, 150);
    sceneStrip->setFrameSize(1000, 150);
    sceneStrip->setDirection(0);
    sceneStrip->setShowItemNum(5);
    sceneStrip->onScreenChange(1, 7);
    sceneStrip->show();
    return sceneStrip->findChildren<MySceneItemWidget *>().size();
}

int buildPreviewStrip()
{
    previewStrip = std::make_unique<PreviewFrame>();
    previewStrip->startTimer()->stop(); // no live streams: only what the rows cost
    previewStrip->setItemStyle("#ffffff", "#c0c0c0", 14, 0);
    previewStrip->setFrameSize(1000, 150);
    previewStrip->setDirection(0);
    previewStrip->setShowItemNum(5);
    previewStrip->show();
    return previewStrip->tileCount();
}

qint64 timed(const std::function<void()> &step)
{
    QElapsedTimer clock;
    clock.start();
    step();
    return clock.elapsed();
}

void report(const char *what, int rows, const QVector<Answer> &answers)
{
    QVector<qint64> ms;
    for (const Answer &a : answers)
        ms << a.ms;
    std::sort(ms.begin(), ms.end());
    std::printf("%-14s %8d rows stored: first answer median %lld ms (best %lld, worst %lld), %llu rows read, "
                "%d built\n",
                what, rows, ms.at(ms.size() / 2), ms.first(), ms.last(), answers.last().rows, answers.last().widgets);
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    QApplication app(argc, argv);
    const int isolated = LoopbackNamespace::rerunIsolated();
    if (isolated >= 0)
        return isolated;
    const QStringList args = app.arguments();
    const int rows = args.value(1, QStringLiteral("1000000")).toInt();
    const int repeats = std::max(1, args.value(2, QStringLiteral("5")).toInt());
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false\ndefault.warning=false"));

    ViewEnv env;
    const WallData wall = wall2x2(7);
    if (!env.isValid() || SQLiteDB::WallTable().insertOne(&wall) != 0) {
        std::fprintf(stderr, "could not make the database\n");
        return 1;
    }
    bench::printMachine();

    const auto run = [&](int stored) {
        QVector<Answer> scenes;
        QVector<Answer> sources;
        for (int i = 0; i < repeats; ++i) {
            scenes << firstAnswer(buildSceneStrip);
            sources << firstAnswer(buildPreviewStrip);
            sceneStrip.reset();
            previewStrip.reset();
        }
        report("scene strip", stored, scenes);
        report("preview strip", stored, sources);
    };
    run(0);
    const bool withTree = args.value(3) == QLatin1String("tree");
    const auto timeTree = [](int stored) {
        std::unique_ptr<SrcGroupListWidget> tree;
        const Answer answer = firstAnswer([&tree] {
            tree = std::make_unique<SrcGroupListWidget>();
            tree->show();
            return tree->sourceItems().size();
        });
        std::printf("source tree    %8d rows stored: first answer %lld ms, %llu rows read, %d source items built\n",
                    stored, answer.ms, answer.rows, answer.widgets);
        const quint64 before = SQLiteDB::Statement::rowsStepped();
        const qint64 searchMs = timed([&tree] { tree->searchText(QStringLiteral("Source 999999")); });
        std::printf("tree search    %8d rows stored: %lld ms, %llu rows read\n", stored, searchMs,
                    SQLiteDB::Statement::rowsStepped() - before);
    };
    if (withTree)
        timeTree(0);

    QElapsedTimer storing;
    storing.start();
    if (!storeSceneRows(env.db.mainPath(), "dp_wall_scene", 7, 1, rows) ||
        !TempDb::insertNumbered(env.db.mainPath(),
                                "INSERT INTO dp_source (id, name, type, ip, media_url, sort) VALUES "
                                "('enc-' || ?1, 'Source ' || ?1, 1, '127.0.0.2', 'rtsp://127.0.0.2/main', ?1)",
                                1, rows)) {
        std::fprintf(stderr, "could not store the rows\n");
        return 1;
    }
    std::printf("stored %d scenes and %d sources in %lld ms\n", rows, rows, storing.elapsed());
    run(rows);
    std::printf("resident peak of the views %lld MB\n", peakResidentKb() / 1024);

    std::vector<SceneInfo> allScenes;
    const qint64 sceneMs = timed([&] { SQLiteDB::WallSceneTable().Get_SceneInfo(7, allScenes); });
    std::vector<SourceInfo> allSources;
    const qint64 sourceMs = timed([&] { SQLiteDB::SourceTable().getAll(allSources); });
    std::printf("whole readings, for comparison: %zu scenes %lld ms, %zu sources %lld ms\n", allScenes.size(), sceneMs,
                allSources.size(), sourceMs);
    if (withTree) {
        TempDb::insertNumbered(env.db.mainPath(),
                               "INSERT INTO dp_user_source (user_id, source_id) VALUES (0, 'enc-' || ?1)", 1, rows);
        timeTree(rows);
    }
    std::printf("machine load average at the end %.2f\n", bench::loadAverage());
    return 0;
}
