// The page factory's builder table: which elements reach a builder, in which order,
// and the teardown that undoes every control's connections and releases it.
#include "pages/controlbuilders.h"
#include "pages/controltype.h"
#include "pages/pagewidget.h"

#include "fixturepages.h"
#include "logcapture.h"
#include "testenv.h"
#include "testfiles.h"

#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

namespace {

// A control as the recording builders make it: it counts what reaches its slot and
// can send a signal of its own.
class Probe : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;
    int hits = 0;

signals:
    void ping(const QString &text);

public slots:
    void hit() { ++hits; }
};

// "id name" of one builder call or record.
QString call(int id, const QString &name)
{
    return QString("%1 %2").arg(id).arg(name);
}

// The ids whose elements the factory builds (all but "Matrix", which is read and dropped).
const QList<int> kBuiltIds = {1,  2,  4,  6,  7,  8,  9,  13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26,
                              28, 29, 31, 33, 37, 38, 39, 40, 41, 42, 43, 46, 47, 48, 49, 50, 51, 52, 54, 55, 57};

// The ids the factory ignores as elements, and 32, which no element can name.
const QList<int> kIgnoredIds = {0, 3, 5, 10, 11, 12, 27, 32, 34, 35, 36, 44, 45, 53, 56, 58, 59};

// Builders that record (id, element "name"), create a Probe on the page, register it
// and connect one page signal to it and one of its signals to the page.
struct Recorder
{
    QStringList builds;
    QStringList undos;
    QVector<QPointer<Probe>> probes;

    void install(const QList<int> &ids, bool recordUndo)
    {
        for (int id : ids) {
            ControlBuilder builder;
            builder.build = [this, id](PageWidget &page, const QJsonObject &element) {
                const QString name = element.value("name").toString();
                builds.append(call(id, name));
                auto *probe = new Probe(&page);
                probe->setObjectName(name);
                page.addControl({probe, id, 0, page.objectName(), QString(), name});
                QObject::connect(&page, SIGNAL(signalUpdateScene()), probe, SLOT(hit()));
                QObject::connect(probe, SIGNAL(ping(QString)), &page, SIGNAL(signalSwitchPage(QString)));
                probes.append(probe);
            };
            if (recordUndo)
                builder.undo = [this](PageWidget &page, const ControlRecord &record) {
                    undos.append(call(record.type, record.name));
                    ControlBuilders::undoConnections(page, record);
                };
            ControlBuilders::install(id, builder);
        }
    }
};

// Every element of all.json that reaches a builder, in array order.
const QStringList kAllJsonBuilds = {
    "1 imagelabel",
    "2 label",
    "4 audiolabel",
    "6 homebutton",
    "7 openurlbutton",
    "8 openprocessbutton",
    "9 cmdbutton",
    "13 matrixbutton",
    "14 cleanbutton",
    "15 totopbutton",
    "16 osdbutton",
    "17 backgroundimagebutton",
    "18 scenesavebutton",
    "19 plansavebutton",
    "20 planstopbutton",
    "21 callprelayoutbutton",
    "22 prelayoutmodebutton",
    "23 pagebutton",
    "24 gridsettingbutton",
    "25 allgridsettingbutton",
    "26 matrixdivbtn",
    "28 screenbuttongroup",
    "29 virwall",
    "31 scenelist",
    "33 sourcetab",
    "37 searchwidget",
    "38 audiovolumewidget",
    "39 wallaudioswitchwidget",
    "40 audiobutton",
    "41 audiomodebutton",
    "42 sourcemodebutton",
    "43 wallaudiomutewidget",
    "46 sourceturnbutton",
    "47 matrixpagebtn",
    "48 cleanallmatrixbutton",
    "49 allfullbutton",
    "50 ptzbutton",
    "51 filepageturnbutton",
    "52 videobutton",
    "54 kvmbutton",
    "55 cmdstatusbutton",
    "57 featurebutton",
    "29 virwall_lower",
    "29 virwall_upper",
    "29 virwall_second",
};

QStringList recordedControls(const PageWidget &page)
{
    QStringList calls;
    for (const ControlRecord &record : page.controls())
        calls.append(call(record.type, record.name));
    return calls;
}

} // namespace

class TestControlBuilders : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void shippedTable();
    void builtTypesInArrayOrder();
    void ignoredElementsBuildNothing_data();
    void ignoredElementsBuildNothing();
    void genericUndoCutsBothDirections();
    void teardownUndoesEveryRecordInOrder();
    void teardownReleasesEveryControl_data();
    void teardownReleasesEveryControl();

private:
    QString allJson() const { return m_pages + "/all.json"; }

    QScopedPointer<TestEnv> m_env;
    QString m_pages;
};

void TestControlBuilders::init()
{
    m_env.reset();
    m_env.reset(new TestEnv);
    QVERIFY(m_env->isValid());
    m_pages = copyFixturePages(*m_env);
    QVERIFY(!m_pages.isEmpty());
    // "pics\\bg.png" of the image label is bg.png beside all.json.
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QVERIFY(picture.save(m_pages + "/bg.png"));
}

void TestControlBuilders::cleanup()
{
    ControlBuilders::restoreDefaults();
}

// Ignored ids have no builder; "Matrix" reads its keys; ids outside the table have none.
void TestControlBuilders::shippedTable()
{
    for (int id : kIgnoredIds)
        QVERIFY2(!ControlBuilders::entry(id).build, qPrintable(QString::number(id)));
    QVERIFY(ControlBuilders::entry(CtMatrix).build);
    for (int id : {-1, 60, 1000})
        QVERIFY(!ControlBuilders::entry(id).build && !ControlBuilders::entry(id).undo);
    ControlBuilders::install(60, {[](PageWidget &, const QJsonObject &) {}, {}});
    QVERIFY(!ControlBuilders::entry(60).build);
}

// Every built id is called for its element in array order, the "VirWall" builder also
// for the case variants and the second element; each call leaves its record.
void TestControlBuilders::builtTypesInArrayOrder()
{
    Recorder recorder;
    recorder.install(kBuiltIds, false);
    QString picture;
    // The image label (id 1) only reads its keys: its picture lies beside all.json.
    ControlBuilders::install(1, {[&](PageWidget &page, const QJsonObject &element) {
                                     CommonKeys keys = PageWidget::startingKeys();
                                     page.readCommonKeys(element, &keys);
                                     picture = keys.normalImagePath;
                                     recorder.builds.append(call(1, keys.name));
                                 },
                                 {}});
    PageWidget page(1, 0, allJson());
    QCOMPARE(recorder.builds, kAllJsonBuilds);
    QStringList registered = kAllJsonBuilds;
    registered.removeFirst(); // the image label builder above registers nothing
    QCOMPARE(recordedControls(page), registered);
    for (const ControlRecord &record : page.controls()) {
        QVERIFY(record.widget);
        QCOMPARE(record.widget->parentWidget(), &page);
        QCOMPARE(record.group, 0);
        QCOMPARE(record.ownerName, QString("PageWidget"));
    }
    QCOMPARE(page.findControl(CtVirWall)->objectName(), QString("virwall"));
    QCOMPARE(picture, m_pages + "/bg.png");
    QCOMPARE(QImage(picture).pixelColor(0, 0), QColor(Qt::red));
}

void TestControlBuilders::ignoredElementsBuildNothing_data()
{
    QTest::addColumn<QByteArray>("element");
    QTest::newRow("leading space") << QByteArray(R"({"type":" VirWall","name":"a"})");
    QTest::newRow("unknown name") << QByteArray(R"({"type":"Foo","name":"a"})");
    QTest::newRow("no type") << QByteArray(R"({"name":"a","x":1})");
    QTest::newRow("empty type") << QByteArray(R"({"type":"","name":"a"})");
    QTest::newRow("type not a string") << QByteArray(R"({"type":29,"name":"a"})");
    QTest::newRow("not an object") << QByteArray("42");
    for (const char *type : {"Button", "TimeLabel", "PreviewFrame", "SourceGroup", "VideoWidget", "Matrix", "Page"})
        QTest::newRow(type) << QByteArray(R"({"type":")") + type + R"(","name":"a","x":5,"w":10})";
}

void TestControlBuilders::ignoredElementsBuildNothing()
{
    QFETCH(QByteArray, element);
    Recorder recorder;
    recorder.install(kBuiltIds, false);
    const QString file = m_env->path("p/page.json");
    QVERIFY(writeFile(file, R"({"Control":[)" + element + R"(,{"type":"Label","name":"after"}]})"));
    PageWidget page(1, 0, file);
    // The element after it is still built.
    QCOMPARE(recorder.builds, QStringList{"2 after"});
    QCOMPARE(recordedControls(page), QStringList{"2 after"});
}

// The generic undo cuts page -> control and control -> page (relays included) and
// nothing else.
void TestControlBuilders::genericUndoCutsBothDirections()
{
    PageWidget page(1, 0, "none.json");
    auto *probe = new Probe(&page);
    auto *other = new Probe(&page);
    connect(&page, SIGNAL(signalUpdateScene()), probe, SLOT(hit()));
    connect(&page, SIGNAL(signalUpdateScene()), other, SLOT(hit()));
    connect(probe, SIGNAL(ping(QString)), &page, SIGNAL(signalSwitchPage(QString)));
    connect(probe, SIGNAL(ping(QString)), other, SLOT(hit()));
    QSignalSpy relayed(&page, &PageWidget::signalSwitchPage);

    emit page.signalUpdateScene();
    emit probe->ping("x");
    QCOMPARE(probe->hits, 1);
    QCOMPARE(relayed.count(), 1);

    ControlBuilders::undoConnections(page, {probe, 2, 0, "PageWidget", QString(), "p"});
    emit page.signalUpdateScene();
    emit probe->ping("y");
    QCOMPARE(probe->hits, 1);
    QCOMPARE(relayed.count(), 1);
    QCOMPARE(other->hits, 4); // two page signals, two pings: untouched
    ControlBuilders::undoConnections(page, {nullptr, 2, 0, "PageWidget", QString(), "none"});
}

// Teardown runs the undo of each record's type, in list order, then schedules the
// widget; records without a widget are skipped, types without an undo get the generic one.
void TestControlBuilders::teardownUndoesEveryRecordInOrder()
{
    Recorder recorder;
    recorder.install(kBuiltIds, true);
    auto *page = new PageWidget(1, 0, allJson());
    QPointer<Probe> strip = new Probe(page);
    page->addControl({strip, CtPreviewFrame, 0, QString(), QString(), "previewFrame"});
    page->addControl({nullptr, CtSceneListContainer, 0, "PageWidget", QString(), "empty"});
    connect(page, SIGNAL(signalUpdateScene()), strip, SLOT(hit()));
    LogCapture log;
    delete page;
    QCOMPARE(recorder.undos, kAllJsonBuilds);
    QVERIFY(!strip);
    QVERIFY2(log.count("QObject::") == 0, qPrintable(log.lines().join('\n')));
}

// A page built from all.json, deleted: once the deferred deletions ran, no control and
// no other child is left, and nothing complained about connections.
void TestControlBuilders::teardownReleasesEveryControl_data()
{
    QTest::addColumn<bool>("recording");
    QTest::newRow("recording builders") << true;
    QTest::newRow("shipped table") << false;
}

void TestControlBuilders::teardownReleasesEveryControl()
{
    QFETCH(bool, recording);
    Recorder recorder;
    if (recording)
        recorder.install(kBuiltIds, false);
    LogCapture log;
    auto *page = new PageWidget(1, 0, allJson());
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page));
    if (recording)
        QCOMPARE(page->controls().size(), kAllJsonBuilds.size());
    QVector<QPointer<QObject>> left;
    for (const ControlRecord &record : page->controls())
        left.append(record.widget);
    for (QObject *child : page->findChildren<QObject *>())
        left.append(child);
    QPointer<PageWidget> pageAlive = page;
    delete page;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!pageAlive);
    for (const QPointer<QObject> &object : left)
        QVERIFY(!object);
    for (const QPointer<Probe> &probe : recorder.probes)
        QVERIFY(!probe);
    QVERIFY2(log.count("QObject::") == 0, qPrintable(log.lines().join('\n')));
}

QTEST_MAIN(TestControlBuilders)
#include "tst_controlbuilders.moc"
