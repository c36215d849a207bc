// The scene and plan editors of a real page, driven through their buttons and fields,
// against the wall's decoders: a page built from the fixture page set, whose wall 7 is
// bound to fake decoders on 127.0.0.21 .. .24. Saving a scene makes them save it; a
// started plan makes them call its scenes in order, over and over, until it is stopped.
#include "app/startup.h"
#include "core/prompt.h"
#include "core/uidata.h"
#include "db/wallplantable.h"
#include "db/wallscenetable.h"
#include "pages/controltype.h"
#include "pages/pagewidget.h"
#include "scenes/newplanframe.h"
#include "scenes/newsceneframe.h"
#include "scenes/pollmanager.h"
#include "wall/mywallstackedwidget.h"
#include "wall/screen.h"
#include "wall/sceneguard.h"
#include "wall/wallcommands.h"

#include "commandfence.h"
#include "fakenode.h"
#include "fixturepages.h"
#include "hangguard.h"
#include "infoprompt.h"
#include "netns.h"
#include "pagefixturedb.h"
#include "plainvideoviews.h"
#include "testenv.h"
#include "threadcount.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHeaderView>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

#include <memory>
#include <vector>

namespace {

// The decoders' addresses are the page fixture's own; the executable runs in a network
// namespace of its own (see main), so no other test meets them.
constexpr int kDecoderHosts[4] = {21, 22, 23, 24};
constexpr int kWall = PageFixtureDb::kWallId;

QJsonObject parsed(const QString &text)
{
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

// The ids of the commands named cmd among texts, in order.
QList<int> idsOf(const QStringList &texts, const QString &cmd)
{
    QList<int> ids;
    for (const QString &text : texts) {
        const QJsonObject o = parsed(text);
        if (o.value("cmd").toString() == cmd)
            ids << o.value("id").toInt(-1);
    }
    return ids;
}

void click(QAbstractButton *button)
{
    QVERIFY(button);
    QVERIFY(button->isVisible());
    QTest::mouseClick(button, Qt::LeftButton);
}

} // namespace

class TestEditorNodes : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void savedSceneReachesTheDecoders();
    void startedPlanCallsItsScenesInOrder();

private:
    // Everything each decoder received since the last call, in order.
    QList<QStringList> drain();
    QWidget *control(int type) const;

    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<PlainVideoViews> m_views;
    std::unique_ptr<PageFixtureDb> m_db;
    std::unique_ptr<PageWidget> m_page;
    std::vector<std::unique_ptr<FakeNode>> m_decoders;
    QVector<int> m_seen;
    QStringList m_mirror;
    InfoPrompt m_prompt;
    qint64 m_clock = 0;
};

void TestEditorNodes::initTestCase()
{
    m_env.reset(new TestEnv);
    QVERIFY(m_env->isValid());
    UIData::instance()->setLanguage(0);
    Prompt::install(&m_prompt);
    m_views.reset(new PlainVideoViews);
    for (int host : kDecoderHosts) {
        m_decoders.emplace_back(new FakeNode(QStringLiteral("127.0.0.%1").arg(host)));
        QVERIFY(m_decoders.back()->listenCommands());
    }
    m_seen = QVector<int>(int(m_decoders.size()), 0);
    // What the start-up does before it opens the pages: the plan runner's steps reach the
    // views through the relay.
    connectPlanRunners();
}

void TestEditorNodes::cleanupTestCase()
{
    PollManager::instance()->resetForTest();
    Prompt::install(nullptr);
    m_decoders.clear();
    m_views.reset();
    m_env.reset();
}

void TestEditorNodes::init()
{
    m_prompt.shown.clear();
    m_mirror.clear();
    // The views tell the other operator PCs too; here that copy is only kept.
    Screen::setMirrorSender([this](QJsonObject &obj, int, int, const QString &) {
        m_mirror << QString::fromUtf8(WallCommands::wireText(obj));
        return true;
    });
    // Plan steps come at the runner's pace; the guard against calls in quick succession
    // has its own tests, so its clock moves a second on every reading here.
    m_clock = 1000000;
    SceneGuard::setClock([this] { return m_clock += 1000; });
    m_db.reset(new PageFixtureDb);
    QVERIFY(m_db->fill());
    const QString pages = copyFixturePages(*m_env);
    QVERIFY(!pages.isEmpty());
    m_page.reset(new PageWidget(1, 1, pages + QStringLiteral("/all.json")));
    m_page->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
    QCOMPARE(m_page->currentWallType(), 1);
    QCOMPARE(m_page->currentWallId(), kWall);
    auto *stack = qobject_cast<MyWallStackedWidget *>(m_page->findControl(CtVirWall));
    QVERIFY(stack);
    auto *canvas = qobject_cast<Screen *>(stack->currentWidget());
    QVERIFY(canvas);
    QCOMPARE(canvas->wallId, kWall);
    QTRY_COMPARE(canvas->restored, 1);
    drain();
    m_mirror.clear();
}

void TestEditorNodes::cleanup()
{
    PollManager::instance()->resetForTest();
    m_page.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The stream threads the row started end within it: one still running would log,
    // or read settings, after the row.
    QTRY_COMPARE_WITH_TIMEOUT(liveClientThreads(), 0, kHangGuardMs);
    SceneGuard::setClock({});
    Screen::setMirrorSender({});
    m_db.reset();
}

QList<QStringList> TestEditorNodes::drain()
{
    QList<QStringList> out;
    for (size_t i = 0; i < m_decoders.size(); ++i)
        out << commandsUntilFence(*m_decoders[i], &m_seen[int(i)]);
    return out;
}

QWidget *TestEditorNodes::control(int type) const
{
    return m_page->findControl(type);
}

// The operator opens the scene editor from the page's button: it proposes scene 3 after
// the wall's scenes 1 and 2; "保存" stores it and every decoder of the wall, and the
// other operator PCs, hear "savescene" for 3 once.
void TestEditorNodes::savedSceneReachesTheDecoders()
{
    click(qobject_cast<QAbstractButton *>(control(18)));
    // The page opens its editors from the event loop.
    QTRY_COMPARE(m_page->findChildren<NewSceneFrame *>().size(), 1);
    const QList<NewSceneFrame *> editors = m_page->findChildren<NewSceneFrame *>();
    NewSceneFrame *editor = editors.first();
    QTRY_VERIFY(editor->isVisible());
    QTRY_COMPARE(editor->numberEdit()->text(), QStringLiteral("3"));
    QCOMPARE(editor->nameEdit()->text(), QStringLiteral("场景_3"));

    click(editor->saveButton());
    // The editor saves from the event loop.
    const auto storedScenes = [] {
        std::vector<SceneInfo> stored;
        SQLiteDB::WallSceneTable().Get_SceneInfo(kWall, stored);
        QList<int> ids;
        for (const SceneInfo &scene : stored)
            ids << scene.id;
        return ids;
    };
    QTRY_COMPARE(storedScenes(), QList<int>({1, 2, 3}));
    QVERIFY2(m_prompt.shown.isEmpty(), qPrintable(m_prompt.shown.join('\n')));
    // The nodes hear the scene's name once the database thread has read it, after the
    // save's own report.
    QTRY_COMPARE(idsOf(m_mirror, "savescene"), QList<int>{3});
    settleDatabaseWrites();
    const QList<QStringList> heard = drain();
    for (int i = 0; i < heard.size(); ++i) {
        QCOMPARE(idsOf(heard[i], "savescene"), QList<int>{3});
        for (const QString &text : heard[i]) {
            const QJsonObject o = parsed(text);
            if (o.value("cmd").toString() == QLatin1String("savescene")) {
                QCOMPARE(o.value("type").toInt(), 1);
                QCOMPARE(o.value("name").toString(), QStringLiteral("场景_3"));
            }
        }
    }
    QCOMPARE(idsOf(m_mirror, "savescene"), QList<int>{3});
    // The editor offers the next number now.
    QCOMPARE(editor->numberEdit()->text(), QStringLiteral("4"));
}

// The operator builds a plan of scenes 1 and 2 in the plan editor (the dwell field's 10 s a
// step, scaled down here), saves it and presses "启动": the decoders hear "callscene" for
// 1, 2, 1, ... in that order. "停止" ends it: nothing more comes.
void TestEditorNodes::startedPlanCallsItsScenesInOrder()
{
    PlanTiming timing;
    timing.firstStepMs = 50;
    timing.msPerDwellSecond = 30; // 10 s -> 300 ms
    PollManager::instance()->setTiming(timing);

    click(qobject_cast<QAbstractButton *>(control(19)));
    // The page opens its editors from the event loop.
    QTRY_COMPARE(m_page->findChildren<NewPlanFrame *>().size(), 1);
    const QList<NewPlanFrame *> editors = m_page->findChildren<NewPlanFrame *>();
    NewPlanFrame *editor = editors.first();
    QTRY_VERIFY(editor->isVisible());
    QTableWidget *scenes = editor->scenesTable();
    QCOMPARE(scenes->rowCount(), 2);
    QCOMPARE(scenes->item(0, 1)->text(), QStringLiteral("1"));
    QCOMPARE(scenes->item(1, 1)->text(), QStringLiteral("2"));
    // Ticks both scenes with the select-all header, then adds them as steps.
    QTest::mouseClick(scenes->horizontalHeader()->viewport(), Qt::LeftButton, {},
                      QPoint(scenes->horizontalHeader()->sectionViewportPosition(0) + 5,
                             scenes->horizontalHeader()->height() / 2));
    QCOMPARE(scenes->item(0, 0)->checkState(), Qt::Checked);
    QCOMPARE(scenes->item(1, 0)->checkState(), Qt::Checked);
    QCOMPARE(editor->dwellEdit()->text(), QStringLiteral("10"));
    click(editor->addButton());
    QCOMPARE(editor->selScensTable()->rowCount(), 2);
    QCOMPARE(editor->numberEdit()->text(), QStringLiteral("0"));
    click(editor->saveButton());
    QVERIFY2(m_prompt.shown.isEmpty(), qPrintable(m_prompt.shown.join('\n')));
    QCOMPARE(editor->pollTable()->rowCount(), 1);
    // Saved, not started: nothing called yet.
    QVERIFY(!PollManager::instance()->isWallPlanRunning(1, kWall));
    for (const QStringList &texts : drain())
        QCOMPARE(idsOf(texts, "callscene"), QList<int>());

    PollOpsWidget *ops = editor->opsAt(0);
    QVERIFY(ops);
    QCOMPARE(ops->button()->text(), QStringLiteral("启动"));
    click(ops->button());
    QCOMPARE(ops->button()->text(), QStringLiteral("停止"));
    QVERIFY(PollManager::instance()->isWallPlanRunning(1, kWall));

    // Three steps: both scenes, then the first again.
    QVector<QStringList> heard(int(m_decoders.size()));
    const auto allCalledThrice = [&] {
        const QList<QStringList> more = drain();
        bool all = true;
        for (int i = 0; i < more.size(); ++i) {
            heard[i] << more[i];
            all = all && idsOf(heard[i], "callscene").size() >= 3;
        }
        return all;
    };
    QTRY_VERIFY_WITH_TIMEOUT(allCalledThrice(), 20000);
    for (const QStringList &texts : qAsConst(heard))
        QCOMPARE(idsOf(texts, "callscene").mid(0, 3), QList<int>({1, 2, 1}));
    QCOMPARE(idsOf(m_mirror, "callscene").mid(0, 3), QList<int>({1, 2, 1}));

    click(ops->button());
    QCOMPARE(ops->button()->text(), QStringLiteral("启动"));
    QVERIFY(!PollManager::instance()->isWallPlanRunning(1, kWall));
    drain();
    // Three step intervals later, still nothing.
    QTest::qWait(3 * 300);
    for (const QStringList &texts : drain())
        QCOMPARE(idsOf(texts, "callscene"), QList<int>());
}

VELSTRO_ISOLATED_TEST_MAIN(TestEditorNodes, QApplication)
#include "tst_editornodes.moc"
