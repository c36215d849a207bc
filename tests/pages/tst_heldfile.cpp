// What the operator sees while the database file keeps this program waiting, with one of
// this PC's writes queued behind it: another program reading the file, another program
// writing it, and a full disk. The scene strip turned to another wall or to its next
// page, the page set rebuilt, a preview tile pressed, the settings window opened and the
// scene editor (opened, its list, save and delete) each keep what they show (or say they
// wait), never take a read that could not be made for "no rows", never show a read made
// before a change of this PC, announce nothing the file did not take, and show the file's
// rows once it is free. The banner says so, also for a read of the GUI thread that failed
// with nothing queued.
#include "core/uidata.h"
#include "db/dbworker.h"
#include "db/filewait.h"
#include "db/wallscenetable.h"
#include "db/walltable.h"
#include "db/wallwindowtable.h"
#include "pages/controltype.h"
#include "pages/pagewidget.h"
#include "scenes/newsceneframe.h"
#include "scenes/scenelistframe.h"
#include "settings/rxwidget.h"
#include "settings/settinglayout.h"
#include "sources/previewframe.h"
#include "sources/previewitemwidget.h"
#include "sources/siganllistwidget.h"
#include "wall/mywallstackedwidget.h"
#include "wall/wallwidget.h"
#include "wallsetup/outputwidget.h"
#include "widgets/myqbutton.h"
#include "widgets/myqlabel.h"
#include "widgets/statebanner.h"

#include "dbtestutil.h"
#include "decoderrows.h"
#include "filehold.h"
#include "hangguard.h"
#include "infoprompt.h"
#include "plainvideoviews.h"
#include "scenerows.h"
#include "settingsfixture.h"
#include "shownviews.h"
#include "smallfs.h"
#include "tempdb.h"
#include "testenv.h"
#include "testfiles.h"
#include "wallrows.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QtTest>

#include <cstring>
#include <memory>


namespace {

constexpr int kWaitingWindow = 50;

QStringList column(const QTableWidget *table, int col)
{
    QStringList out;
    for (int row = 0; row < table->rowCount(); ++row)
        if (const QTableWidgetItem *item = table->item(row, col))
            out << item->text();
    return out;
}

StateBanner *bannerIn(const QWidget &window)
{
    return window.findChild<StateBanner *>(QStringLiteral("stateBanner"), Qt::FindDirectChildrenOnly);
}

} // namespace

class TestHeldFile : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_fs;
    std::unique_ptr<TestEnv> m_env;
    QString m_main;
    std::unique_ptr<DbPaths> m_paths;
    DbWorkerTiming m_savedTiming;
    InfoPrompt m_prompt;
    int m_files = 0;

    // A fresh database for the row: on the small file system for a full disk. Wall 7 with
    // scenes 1 and 2, wall 8 with scenes 3 to 5, the administrator, decoders .21 and .22.
    void makeDb(FileHoldKind kind)
    {
        if (kind == FileHoldKind::DiskFull && m_fs.isEmpty())
            QSKIP(SmallFileSystem::skipReason());
        const QString folder = kind == FileHoldKind::DiskFull ? m_fs : m_dir.path();
        m_main = folder + QStringLiteral("/main%1.db").arg(++m_files);
        QVERIFY(TempDb::createFromSchema(m_main, TempDb::mainSchemaPath()));
        m_paths = std::make_unique<DbPaths>(m_main, m_dir.path() + QStringLiteral("/log.db"));
        QCOMPARE(addAdministrator(), 0);
        QCOMPARE(addWall(7), 0);
        QCOMPARE(addWall(8), 0);
        QCOMPARE(addWallScene(7, 1, "A1"), 0);
        QCOMPARE(addWallScene(7, 2, "A2"), 0);
        for (int id = 3; id <= 5; ++id)
            QCOMPARE(addWallScene(8, id, QByteArray("B" + QByteArray::number(id)).constData()), 0);
        QCOMPARE(storeDecoder(QStringLiteral("127.0.0.21"), 21, "dec21", 1), 0);
        QCOMPARE(storeDecoder(QStringLiteral("127.0.0.22"), 22, "dec22", 2), 0);
    }

    // Takes the hold and queues one of this PC's writes (a window opened on wall 8: more
    // bytes than a full disk leaves), and returns once the database thread says the file
    // keeps it waiting.
    void holdWithAWriteWaiting(FileHold &hold, FileHoldKind kind)
    {
        QVERIFY(hold.start());
        DbWorker::instance()->post(
            [] {
                WindowInfo w = windowInfo(kWaitingWindow, 8, 1);
                std::memset(w.media_url, 'u', sizeof w.media_url - 1);
                std::memset(w.sub_media_url, 's', sizeof w.sub_media_url - 1);
                SQLiteDB::WallWindowTable().Create_Window(&w);
            },
            nullptr, {}, QStringLiteral("the waiting window"));
        const DbWorker::State waiting =
            kind == FileHoldKind::DiskFull ? DbWorker::State::Failing : DbWorker::State::HeldElsewhere;
        QTRY_COMPARE_WITH_TIMEOUT(DbWorker::instance()->state(), waiting, kHangGuardMs);
    }

    // Lets the GUI thread turn for a while with the file held: what a view would show if
    // it took a failed read for "no rows".
    static void turnWhileHeld() { QTest::qWait(400); }

    // After the hold: the waiting write is stored, in its place in the queue.
    void writeWasStored()
    {
        QCOMPARE(TempDb::query(m_main, QStringLiteral("SELECT id FROM dp_wall_window WHERE id = %1").arg(kWaitingWindow)),
                 QStringList{QString::number(kWaitingWindow)});
    }

    QString bannerText(FileHoldKind kind) const
    {
        return kind == FileHoldKind::DiskFull ? QStringLiteral("数据库暂时无法写入，修改将稍后重试保存")
                                              : QStringLiteral("数据库正被其他程序占用，修改将在其释放后保存");
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        if (SmallFileSystem::isInside()) {
            m_fs = m_dir.path() + QStringLiteral("/fs");
            QVERIFY(SmallFileSystem::mount(m_fs, 2 * 1024 * 1024));
        }
        m_env = std::make_unique<TestEnv>();
        QVERIFY(m_env->isValid());
        useSourceTexts();
        UIData::instance();
        Prompt::install(&m_prompt);
        m_savedTiming = DbWorker::instance()->timing();
        DbWorkerTiming timing = m_savedTiming;
        timing.failRetryMs = 20;
        timing.failRetryMaxMs = 100;
        DbWorker::instance()->setTiming(timing);
    }
    void cleanupTestCase()
    {
        Prompt::install(nullptr);
        DbWorker::instance()->setTiming(m_savedTiming);
        m_env.reset();
        if (!m_fs.isEmpty())
            SmallFileSystem::unmount(m_fs);
    }
    void init() { m_prompt.shown.clear(); }
    void cleanup()
    {
        m_paths.reset();
        if (!m_main.isEmpty()) {
            QFile::remove(m_main);
            QFile::remove(m_main + QStringLiteral("-journal"));
        }
        m_main.clear();
    }

    void holds_data()
    {
        QTest::addColumn<FileHoldKind>("kind");
        for (FileHoldKind kind : {FileHoldKind::Reader, FileHoldKind::Writer, FileHoldKind::DiskFull})
            QTest::newRow(FileHold::name(kind)) << kind;
    }
    // Each hold twice: the bool column `what` false in the row named `no`, true in `yes`.
    static void holdsTwice(const char *what, const char *no, const char *yes)
    {
        QTest::addColumn<FileHoldKind>("kind");
        QTest::addColumn<bool>(what);
        for (FileHoldKind kind : {FileHoldKind::Reader, FileHoldKind::Writer, FileHoldKind::DiskFull}) {
            const QByteArray name = FileHold::name(kind);
            QTest::newRow((name + ", " + no).constData()) << kind << false;
            QTest::newRow((name + ", " + yes).constData()) << kind << true;
        }
    }
    // A strip of perPage scenes a page, in a row, turned to wall `wall`.
    static std::unique_ptr<SceneListFrame> stripOf(int wall, int perPage)
    {
        auto strip = std::make_unique<SceneListFrame>();
        strip->setFrameSize(1000, 150);
        strip->setDirection(0);
        strip->setShowItemNum(perPage);
        strip->onScreenChange(1, wall);
        return strip;
    }

    // The strip turned to wall 8 keeps wall 7's scenes (a click on one calls nothing)
    // until wall 8's are read, then shows those the file holds.
    void stripTurnedToAnotherWall_data() { holds_data(); }
    void stripTurnedToAnotherWall()
    {
        QFETCH(FileHoldKind, kind);
        makeDb(kind);
        auto strip = stripOf(7, 5);
        QTRY_COMPARE_WITH_TIMEOUT(shownNames(*strip), (QStringList{"A1", "A2"}), kHangGuardMs);
        QSignalSpy called(strip.get(), &SceneListFrame::signalScenePrevewShow);
        {
            FileHold hold(kind, m_main, m_fs);
            holdWithAWriteWaiting(hold, kind);
            strip->onScreenChange(1, 8);
            turnWhileHeld();
            QCOMPARE(shownNames(*strip), (QStringList{"A1", "A2"}));
            QVERIFY(strip->reading());
            strip->onItemClicked(strip->listWidget()->item(0));
            QCOMPARE(called.count(), 0);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!strip->reading(), kHangGuardMs);
        QCOMPARE(shownNames(*strip),
                 TempDb::query(m_main, QStringLiteral("SELECT name FROM dp_wall_scene WHERE wall_id = 8 ORDER BY id")));
        writeWasStored();
        strip->onItemClicked(strip->listWidget()->item(0));
        QCOMPARE(called.count(), 1);
        QCOMPARE(called.at(0).at(1).toInt(), 3);
    }

    // The strip's next page asked for during the hold: the strip keeps its page and both
    // arrows until the page is read behind the waiting writes (a rename this PC queued
    // among them, as the scene editor does), then shows it; and back again.
    void stripPageTurned_data() { holds_data(); }
    void stripPageTurned()
    {
        QFETCH(FileHoldKind, kind);
        makeDb(kind);
        auto strip = stripOf(8, 2);
        QTRY_COMPARE_WITH_TIMEOUT(shownNames(*strip), (QStringList{"B3", "B4"}), kHangGuardMs);
        QCOMPARE(strip->nextBtn()->contentHidden(), 0);
        {
            FileHold hold(kind, m_main, m_fs);
            holdWithAWriteWaiting(hold, kind);
            DbWorker::instance()->post([] { SQLiteDB::WallSceneTable().Rename_Scene(8, 5, "B5 renamed"); }, nullptr,
                                       {}, QStringLiteral("scene 5 renamed"));
            strip->nextBtn()->click();
            turnWhileHeld();
            QCOMPARE(shownNames(*strip), (QStringList{"B3", "B4"}));
            QCOMPARE(strip->prevBtn()->contentHidden(), 1);
            QCOMPARE(strip->nextBtn()->contentHidden(), 0);
            QCOMPARE(strip->currentPage(), 0);
            QVERIFY(strip->reading());
        }
        QTRY_VERIFY_WITH_TIMEOUT(!strip->reading(), kHangGuardMs);
        QCOMPARE(shownNames(*strip), QStringList{"B5 renamed"});
        QCOMPARE(strip->currentPage(), 1);
        QCOMPARE(strip->prevBtn()->contentHidden(), 0);
        QCOMPARE(strip->nextBtn()->contentHidden(), 1);
        writeWasStored();
        strip->prevBtn()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!strip->reading(), kHangGuardMs);
        QCOMPARE(shownNames(*strip), (QStringList{"B3", "B4"}));
        QCOMPARE(strip->prevBtn()->contentHidden(), 1);
        QCOMPARE(strip->nextBtn()->contentHidden(), 0);
    }

    // A read of the strip on its way (for another PC's change, or its next page) when this
    // PC deletes a scene and the strip is read again is older than the delete: when its
    // answer comes the strip still shows what it showed (the newer read is on its way),
    // never the older rows, and then the scenes the delete left, from the first page.
    void stripNeverShowsAnOlderRead_data() { holdsTwice("turn", "another PC's change read", "next page read"); }
    void stripNeverShowsAnOlderRead()
    {
        QFETCH(FileHoldKind, kind);
        QFETCH(bool, turn);
        makeDb(kind);
        for (int id = 6; id <= 9; ++id)
            QCOMPARE(addWallScene(8, id, QByteArray("B" + QByteArray::number(id)).constData()), 0);
        auto strip = stripOf(8, 5);
        const QStringList before{"B3", "B4", "B5", "B6", "B7"};
        QTRY_COMPARE_WITH_TIMEOUT(shownNames(*strip), before, kHangGuardMs);
        // Another operator PC deleted scene 4; its change is stored before the hold. The
        // older read shows B3 B5 B6 B7 B8 (a reload) or B8 B9 (the next page).
        QCOMPARE(SQLiteDB::WallSceneTable().Delete_Scene(8, 4, 0), 0);
        QStringList atOlderAnswer{"not reached"};
        {
            FileHold hold(kind, m_main, m_fs);
            holdWithAWriteWaiting(hold, kind);
            if (turn)
                strip->nextBtn()->click();
            else
                strip->onPeerScenesChanged();
            QCOMPARE(shownNames(*strip), before);
            // Its answer comes right before this one's.
            DbWorker::instance()->post([] {}, strip.get(), [&] { atOlderAnswer = shownNames(*strip); },
                                       QStringLiteral("a look after the older read"));
            DbWorker::instance()->post([] { SQLiteDB::WallSceneTable().Delete_Scene(8, 3, 0); }, nullptr, {},
                                       QStringLiteral("scene 3 deleted"));
            strip->onUpdateScene();
            turnWhileHeld();
            QCOMPARE(shownNames(*strip), before);
        }
        const QStringList after{"B5", "B6", "B7", "B8", "B9"};
        QTRY_COMPARE_WITH_TIMEOUT(shownNames(*strip), after, kHangGuardMs);
        QCOMPARE(atOlderAnswer, before);
        settleDatabaseWrites();
        QCoreApplication::processEvents();
        QCOMPARE(shownNames(*strip), after);
        QCOMPARE(strip->currentPage(), 0);
        QCOMPARE(strip->nextBtn()->contentHidden(), 1);
        writeWasStored();
    }

    // refresh(0) (after the settings) keeps the wall pages until the walls are read, then
    // holds one page per stored wall, the one the settings added too.
    void pageSetRebuilt_data() { holds_data(); }
    void pageSetRebuilt()
    {
        QFETCH(FileHoldKind, kind);
        makeDb(kind);
        const QString file = m_env->path(QStringLiteral("p/page.json"));
        QVERIFY(writeFile(file, R"({"Control":[{"type":"VirWall","name":"vw","x":10,"y":10,"w":400,"h":300}]})"));
        PageWidget page(1, 0, file);
        auto *stack = qobject_cast<MyWallStackedWidget *>(page.findControl(CtVirWall));
        QVERIFY(stack);
        QCOMPARE(pagesOf(stack), (QStringList{"1 7", "1 8"}));
        QCOMPARE(addWall(9), 0);
        {
            FileHold hold(kind, m_main, m_fs);
            holdWithAWriteWaiting(hold, kind);
            page.refresh(0);
            turnWhileHeld();
            QCOMPARE(pagesOf(stack), (QStringList{"1 7", "1 8"}));
            QVERIFY(page.pagesReading());
        }
        QTRY_VERIFY_WITH_TIMEOUT(!page.pagesReading(), kHangGuardMs);
        QStringList stored;
        for (const QString &id : TempDb::query(m_main, QStringLiteral("SELECT id FROM dp_wall ORDER BY sort, id")))
            stored << QStringLiteral("1 ") + id;
        QCOMPARE(pagesOf(stack), stored);
        QCOMPARE(stored.size(), 3);
        writeWasStored();
    }

    // A tile pressed while the file is held makes its own source current (the drag that
    // follows opens it), not the all-zero record of a failed read.
    void previewTilePressed_data() { holds_data(); }
    void previewTilePressed()
    {
        QFETCH(FileHoldKind, kind);
        makeDb(kind);
        for (const char *id : {"enc-1", "enc-2", "enc-3"})
            QCOMPARE(addSource(id), 0);
        PlainVideoViews views;
        auto strip = std::make_unique<PreviewFrame>();
        strip->startTimer()->stop();
        strip->setFrameSize(1000, 150);
        strip->setDirection(0);
        strip->setShowItemNum(5);
        QCOMPARE(strip->listWidget()->count(), 3);
        {
            FileHold hold(kind, m_main, m_fs);
            holdWithAWriteWaiting(hold, kind);
            strip->onItemClicked(strip->listWidget()->item(1));
            const SourceInfo current = UIData::instance()->getCurrentSource();
            QCOMPARE(QByteArray(current.id), QByteArray("enc-2"));
            QCOMPARE(QByteArray(current.media_url), QByteArray(strip->tileAt(1)->source().media_url));
        }
        UIData::instance()->setCurrentSource(SourceInfo{});
        strip.reset();
        settleDatabaseWrites();
        writeWasStored();
    }

    // The settings window opened during the hold says in its own window that the file
    // keeps the operator waiting, and lists the stored walls and decoders once it is free.
    void settingsOpened_data() { holds_data(); }
    void settingsOpened()
    {
        QFETCH(FileHoldKind, kind);
        makeDb(kind);
        std::unique_ptr<SettingLayout> settings;
        {
            FileHold hold(kind, m_main, m_fs);
            holdWithAWriteWaiting(hold, kind);
            settings = std::make_unique<SettingLayout>();
            settings->resize(1200, 800);
            settings->show();
            turnWhileHeld();
            StateBanner *banner = bannerIn(*settings);
            QVERIFY(banner);
            QVERIFY(banner->isVisible());
            QCOMPARE(banner->text(), bannerText(kind));
            // Shown while the window was built, it leaves the close cross free once laid out.
            const auto *exit = settings->findChild<QWidget *>(QStringLiteral("exitBtn"));
            QVERIFY(exit && exit->isVisible());
            QTRY_VERIFY_WITH_TIMEOUT(
                !banner->geometry().intersects(QRect(exit->mapTo(settings.get(), QPoint(0, 0)), exit->size())),
                kHangGuardMs);
            QVERIFY(settings->wallList()->reading());
            QVERIFY(settings->decoderList()->listReading());
        }
        QTRY_VERIFY_WITH_TIMEOUT(!settings->wallList()->reading() && !settings->decoderList()->listReading(),
                                 kHangGuardMs);
        QTRY_VERIFY_WITH_TIMEOUT(bannerIn(*settings)->isHidden(), kHangGuardMs);
        QCOMPARE(column(settings->wallList()->table(), 0),
                 TempDb::query(m_main, QStringLiteral("SELECT id FROM dp_wall ORDER BY rowid")));
        QTRY_COMPARE_WITH_TIMEOUT(settings->decoderList()->table()->rowCount(), 2, kHangGuardMs);
        writeWasStored();
        settings.reset();
    }

    // The scene editor opened during the hold lists its scenes once they are read; a save
    // during the hold is stored and announced after it, with no message; one of a number
    // the file holds says so after it, from the file.
    void sceneEditorSave_data() { holds_data(); }
    void sceneEditorSave()
    {
        QFETCH(FileHoldKind, kind);
        makeDb(kind);
        NewSceneFrame editor;
        QSignalSpy saved(&editor, &NewSceneFrame::signalSaveWallScene);
        QSignalSpy updated(&editor, &NewSceneFrame::updateWallScene);
        {
            FileHold hold(kind, m_main, m_fs);
            holdWithAWriteWaiting(hold, kind);
            editor.setWall(1, 8);
            editor.resize(800, 600);
            editor.show();
            turnWhileHeld();
            QVERIFY(bannerIn(editor) && bannerIn(editor)->isVisible());
            QCOMPARE(bannerIn(editor)->text(), bannerText(kind));
            editor.numberEdit()->setText(QStringLiteral("9"));
            editor.nameEdit()->setText(QStringLiteral("new"));
            editor.onSubmitClicked();
            editor.numberEdit()->setText(QStringLiteral("3"));
            editor.nameEdit()->setText(QStringLiteral("other"));
            editor.onSubmitClicked();
            turnWhileHeld();
            QCOMPARE(m_prompt.shown, QStringList());
            QCOMPARE(saved.count(), 0);
        }
        QTRY_COMPARE_WITH_TIMEOUT(saved.count(), 1, kHangGuardMs);
        QCOMPARE(saved.at(0), (QList<QVariant>{1, 8, 9}));
        QTRY_COMPARE_WITH_TIMEOUT(m_prompt.shown, QStringList{"提示|场景编号不能重复!"}, kHangGuardMs);
        QCOMPARE(updated.count(), 1);
        QCOMPARE(column(editor.table(), 1),
                 TempDb::query(m_main, QStringLiteral("SELECT id FROM dp_wall_scene WHERE wall_id = 8 ORDER BY id")));
        QCOMPARE(column(editor.table(), 1), (QStringList{"3", "4", "5", "9"}));
        writeWasStored();
        // The window the waiting write opened is in the scene: the save came after it.
        QCOMPARE(TempDb::query(m_main, QStringLiteral("SELECT count(*) FROM dp_wall_scene_window "
                                                      "WHERE wall_id = 8 AND scene_id = 9")),
                 QStringList{"1"});
    }

    // The editor opened during the hold, first or again for another wall: until that
    // wall's rows come the number and name fields are empty and say they wait, a save
    // says it waits (not that a number is missing), a delete of the rows it still shows
    // (the other wall's) is refused alike, and nothing is announced. Then it lists the
    // wall's scenes, proposes the next number, and saves it.
    void sceneEditorOpened_data() { holdsTwice("again", "opened first", "opened again for another wall"); }
    void sceneEditorOpened()
    {
        QFETCH(FileHoldKind, kind);
        QFETCH(bool, again);
        makeDb(kind);
        NewSceneFrame editor;
        QSignalSpy saved(&editor, &NewSceneFrame::signalSaveWallScene);
        QSignalSpy deleted(&editor, &NewSceneFrame::signalDeleteWallScene);
        if (again) {
            editor.setWall(1, 7);
            QTRY_COMPARE_WITH_TIMEOUT(column(editor.table(), 1), (QStringList{"1", "2"}), kHangGuardMs);
            editor.table()->item(0, 0)->setCheckState(Qt::Checked);
        }
        const QString waits = QStringLiteral("提示|正在读取场景列表，请稍后再操作");
        {
            FileHold hold(kind, m_main, m_fs);
            holdWithAWriteWaiting(hold, kind);
            editor.setWall(1, 8);
            editor.resize(800, 600);
            editor.show();
            turnWhileHeld();
            QVERIFY(editor.reading());
            QCOMPARE(editor.numberEdit()->text(), QString());
            QCOMPARE(editor.nameEdit()->text(), QString());
            QCOMPARE(editor.numberEdit()->placeholderText(), QStringLiteral("读取中…"));
            editor.onSubmitClicked();
            editor.onDeleteBtnClicked();
            turnWhileHeld();
            QCOMPARE(m_prompt.shown, again ? (QStringList{waits, waits}) : QStringList{waits});
            QCOMPARE(saved.count(), 0);
            QCOMPARE(deleted.count(), 0);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!editor.reading(), kHangGuardMs);
        QCOMPARE(column(editor.table(), 1), (QStringList{"3", "4", "5"}));
        QCOMPARE(editor.numberEdit()->text(), QStringLiteral("6"));
        QCOMPARE(editor.nameEdit()->text(), QStringLiteral("场景_6"));
        QCOMPARE(editor.numberEdit()->placeholderText(), QString());
        writeWasStored();
        settleDatabaseWrites();
        QCoreApplication::processEvents();
        QCOMPARE(deleted.count(), 0);
        QCOMPARE(m_prompt.shown.size(), again ? 2 : 1);
        editor.onSubmitClicked();
        QTRY_COMPARE_WITH_TIMEOUT(saved.count(), 1, kHangGuardMs);
        QCOMPARE(saved.at(0), (QList<QVariant>{1, 8, 6}));
    }

    // What the operator typed into the waiting fields stays when the rows come.
    void sceneEditorKeepsWhatWasTyped_data() { holds_data(); }
    void sceneEditorKeepsWhatWasTyped()
    {
        QFETCH(FileHoldKind, kind);
        makeDb(kind);
        NewSceneFrame editor;
        {
            FileHold hold(kind, m_main, m_fs);
            holdWithAWriteWaiting(hold, kind);
            editor.setWall(1, 8);
            editor.numberEdit()->setText(QStringLiteral("9"));
            editor.nameEdit()->setText(QStringLiteral("mine"));
            turnWhileHeld();
        }
        QTRY_COMPARE_WITH_TIMEOUT(column(editor.table(), 1), (QStringList{"3", "4", "5"}), kHangGuardMs);
        QCOMPARE(editor.numberEdit()->text(), QStringLiteral("9"));
        QCOMPARE(editor.nameEdit()->text(), QStringLiteral("mine"));
        writeWasStored();
    }

    // A delete during the hold tells the nodes and peers nothing until the file took it.
    void sceneEditorDelete_data() { holds_data(); }
    void sceneEditorDelete()
    {
        QFETCH(FileHoldKind, kind);
        makeDb(kind);
        NewSceneFrame editor;
        editor.setWall(1, 8);
        QTRY_COMPARE_WITH_TIMEOUT(column(editor.table(), 1), (QStringList{"3", "4", "5"}), kHangGuardMs);
        QSignalSpy deleted(&editor, &NewSceneFrame::signalDeleteWallScene);
        {
            FileHold hold(kind, m_main, m_fs);
            holdWithAWriteWaiting(hold, kind);
            editor.table()->item(1, 0)->setCheckState(Qt::Checked);
            editor.onDeleteBtnClicked();
            turnWhileHeld();
            QCOMPARE(deleted.count(), 0);
            QCOMPARE(column(editor.table(), 1), (QStringList{"3", "4", "5"}));
            QCOMPARE(m_prompt.shown, QStringList());
        }
        QTRY_COMPARE_WITH_TIMEOUT(deleted.count(), 1, kHangGuardMs);
        QCOMPARE(deleted.at(0), (QList<QVariant>{1, 8, 4}));
        QCOMPARE(TempDb::query(m_main, QStringLiteral("SELECT id FROM dp_wall_scene WHERE wall_id = 8 ORDER BY id")),
                 (QStringList{"3", "5"}));
        QTRY_COMPARE_WITH_TIMEOUT(column(editor.table(), 1), (QStringList{"3", "5"}), kHangGuardMs);
        QCOMPARE(m_prompt.shown, QStringList());
        writeWasStored();
    }

    // With nothing queued, a read of the GUI thread that meets another program's write
    // lock fails: the banner says the file keeps the operator waiting until it is free.
    void bannerForAFailedReadWithNothingQueued()
    {
        makeDb(FileHoldKind::Writer);
        QWidget page;
        page.resize(800, 600);
        auto *banner = new StateBanner(&page);
        banner->followDatabase();
        page.show();
        QVERIFY(banner->isHidden());
        {
            FileHold hold(FileHoldKind::Writer, m_main);
            QVERIFY(hold.start());
            QCOMPARE(DbWorker::instance()->backlog(), 0);
            std::vector<WallData> walls;
            SQLiteDB::WallTable().getList(walls);
            QVERIFY(walls.empty());
            QTRY_VERIFY_WITH_TIMEOUT(banner->isVisible(), kHangGuardMs);
            QCOMPARE(banner->text(), bannerText(FileHoldKind::Writer));
            turnWhileHeld();
            QVERIFY(banner->isVisible());
        }
        QTRY_VERIFY_WITH_TIMEOUT(banner->isHidden(), kHangGuardMs);
    }
};

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const int rerun = SmallFileSystem::rerunInMountNamespace();
    if (rerun >= 0)
        return rerun;
    TestHeldFile test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_heldfile.moc"
