// The decoder (RX) and encoder (TX) lists of the settings window: the search, what the
// search end stores, rename, move and delete. Table cases feed replies through a
// FakeSearchWorker; nodes are FakeNodes on 127.0.87.x that record the commands they
// receive and answer the unicast queries; one case runs the real search over loopback.
#include "core/globaldata.h"
#include "core/uidata.h"
#include "db/dboperation.h"
#include "db/inputtable.h"
#include "db/outputtable.h"
#include "db/sourcetable.h"
#include "db/wallnodetable.h"
#include "net/nodecommand.h"
#include "net/searchworker.h"
#include "pages/pagemanager.h"
#include "pages/pagewidget.h"
#include "settings/moresettingform.h"
#include "settings/rxwidget.h"
#include "settings/settinglayout.h"
#include "settings/txwidget.h"
#include "settings/versionwidget.h"
#include "widgets/loading.h"
#include "widgets/maskwidget.h"
#include "widgets/rowfeed.h"

#include "artifacts.h"
#include "dbtestutil.h"
#include "dialogprompt.h"
#include "fakenode.h"
#include "fakesearchworker.h"
#include "freeport.h"
#include "hangguard.h"
#include "logcapture.h"
#include "netns.h"
#include "sourcerows.h"
#include "settingsfixture.h"
#include "testenv.h"
#include "wallrows.h"

#include <QHeaderView>
#include <QJsonObject>
#include <QInputDialog>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableWidget>
#include <QUdpSocket>
#include <QToolButton>
#include <QtTest>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

QString at(int host)
{
    return FakeNode::address(FakeNodeBlock::NodeLists, host);
}

// The model the decoder list accepts in a search reply; the tables below show a reply with model
// 52 being dropped. The search scripts write 51 as a plain number, so a change here has to be made
// there too.
const int kDecoderModel = 51;
// The encoder list's counterpart, written as 53 in the scripts. A decoder list drops a reply with
// this model and type 1.
const int kEncoderModel = 53;

// Texts come in order of arrival and are compared whole, which lets a test pin both the sequence
// of commands and their exact JSON.
QStringList received(const FakeNode &node)
{
    QStringList out;
    for (const FakeDatagram &d : node.commands())
        out << QString::fromUtf8(d.bytes);
    return out;
}

// Stores one decoder, dev_type 2, and returns the insert's code, 0 for success. The node starts
// zeroed and each copy leaves out the last byte, so ip and name always end in a zero. The width of
// 1920 is what the search tests expect to read back until a reply with output attributes changes
// it.
int storeDecoder(const QString &ip, int id, const char *name, int sort)
{
    OutputNode node{};
    std::strncpy(node.ip, ip.toUtf8().constData(), sizeof node.ip - 1);
    std::strncpy(node.name, name, sizeof node.name - 1);
    node.id = id;
    node.dev_type = 2;
    node.dev_model = kDecoderModel;
    node.width = 1920;
    node.height = 1080;
    node.hz = 60;
    node.sort = sort;
    return SQLiteDB::OutputTable().insertNode(node);
}

// An encoder needs two rows: the source that the encoder list shows and the input node with the
// same id. The source id is built from the number, so device 40 becomes "src-40".
int storeEncoder(const QString &ip, int devId, const char *name, qint64 sort)
{
    DataQRM_Source_DevInfo row =
        encoderChannelRow(QStringLiteral("src-%1").arg(devId).toUtf8(), name, ip.toUtf8(), sort);
    row.dev_id = devId;
    // The first error is returned as it is and the input node is then not written; 0 means that
    // both rows are stored.
    if (int rc = SQLiteDB::SourceTable().add(&row, 0))
        return rc;
    InputNodeInfo node{};
    std::strncpy(node.ip, ip.toUtf8().constData(), sizeof node.ip - 1);
    std::strncpy(node.name, name, sizeof node.name - 1);
    node.id = devId;
    node.dev_type = 1;
    node.dev_model = kEncoderModel;
    return SQLiteDB::InputTable().inserNode(node);
}

// "id|ip|name" of every row of a list, top to bottom.
QStringList shownRows(const QTableWidget *table)
{
    // Columns 2, 3 and 4 are the id, the IP and the name; the check mark and the running number
    // before them and the buttons after them are left out.
    QStringList out;
    for (int r = 0; r < table->rowCount(); ++r)
        out << table->item(r, 2)->text() + '|' + table->item(r, 3)->text() + '|' + table->item(r, 4)->text();
    return out;
}

// Handling one event may post another, so the queue is run three times. This does not wait for
// another thread; results from the database thread need listed, refreshed or one of the QTRY
// macros.
void pump()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// Plays a script on the fake worker: "R ip id type model" a search reply, "N ip name" a
// user-defined name, "V ip w h hz" output attributes, "F" the search end.
void play(FakeSearchWorker *worker, const QString &script)
{
    // Empty parts are skipped, so an empty script plays nothing and a closing semicolon does no
    // harm.
    for (const QString &step : script.split(';', Qt::SkipEmptyParts)) {
        const QStringList p = step.trimmed().split(' ');
        // The MAC ends in the last digit of the id, so id 30 gives one ending in 00 while a name
        // step always sends one ending in 01. The scripts still expect the name to reach the node,
        // so IP text is what ties their steps together. The helper takes type and model before the
        // id, unlike the script.
        if (p[0] == "R")
            worker->reply(FakeSearchWorker::node(p[1], "02:00:00:00:00:0" + p[2].right(1), p[3].toInt(), p[4].toInt(),
                                                 p[2].toInt()));
        else if (p[0] == "N")
            worker->name(p[1], "02:00:00:00:00:01", p.mid(2).join(' '));
        else if (p[0] == "V")
            worker->outputAttr(FakeSearchWorker::voAttr(p[1], p[2].toInt(), p[3].toInt(), p[4].toInt()));
        else if (p[0] == "F")
            worker->finish();
        // Each step is handled before the next is played, so a name finds the row its search reply
        // has made.
        pump();
    }
}

// A page that records the refreshes the page manager asks of it.
class RecordingPage : public PageWidget
{
public:
    // The log belongs to the test and is not owned here, so it must outlive the page.
    RecordingPage(const QString &file, QStringList *log) : PageWidget(1, 0, file), m_log(log) {}
    // Notes the call as "file name:what", for example "a.json:0", and then runs the normal refresh
    // so that the page still behaves like any other.
    void refresh(int what) override
    {
        *m_log << QStringLiteral("%1:%2").arg(QFileInfo(pageFile()).fileName()).arg(what);
        PageWidget::refresh(what);
    }

private:
    QStringList *m_log;
};

// The list read by the database thread, once its rows are in.
bool listed(const NodeListWidget &list)
{
    // Has to be true before a test looks at rows or presses a button, since the constructor of a
    // list returns before its rows are in. False means the wait ran out.
    return QTest::qWaitFor([&list] { return !list.listReading(); }, kHangGuardMs);
}

// The refresh button pressed, and its read of the sort keys made: the search has started
// (or was refused).
bool refreshed(NodeListWidget &list)
{
    list.refreshButton()->click();
    pump(); // the button reaches the list through a queued connection
    // The result is kept before the last pump, which delivers what follows from the read. True
    // says that the wait ended, not that a search runs: a worker that refuses to start gives true
    // as well.
    const bool read = QTest::qWaitFor([&list] { return !list.refreshWaiting(); }, kHangGuardMs);
    pump();
    return read;
}

} // namespace

// Before each test init sets up the fixture and a factory that hands every new list a
// FakeSearchWorker, so the factory has to be in place before a list is built. A test then stores
// nodes, builds a list, waits with listed, presses refresh with refreshed and plays replies. It
// compares the shown rows, the database and the changed flags in UIData, which tell the rest of
// the program that walls or sources need loading again.
class TestNodeLists : public QObject
{
    Q_OBJECT

    SettingsFixture m_fx;
    // The worker made last. With a single list that is the list's own; where a settings pop-up
    // builds two lists it belongs to the second, so such tests ask the list for its worker.
    QPointer<FakeSearchWorker> m_worker;

    // Reads the main database directly, past the widgets, so a test sees what was really stored
    // and not what the list shows.
    QStringList rows(const QString &sql) const { return m_fx.db->mainRows(sql); }

    void clickRowButton(NodeListWidget &list, int row, const char *name)
    {
        // The buttons sit in the cell widget of column 5 and are found by object name. The row is
        // the position at the time of the call, so after a move or a sort the same number means
        // another node.
        auto *button = list.table()->cellWidget(row, 5)->findChild<QPushButton *>(name);
        QVERIFY(button);
        button->click();
        pump();
    }

private slots:
    void initTestCase()
    {
        // Headers and dialog texts are compared with the strings of the sources, so this comes
        // before any widget is made.
        useSourceTexts();
        GlobalData::instance()->setSelectedLocalIp(QStringLiteral("127.0.0.1"));
    }

    void init()
    {
        QVERIFY(m_fx.setUp());
        NodeListWidget::setSearchWorkerFactory([this] {
            m_worker = new FakeSearchWorker;
            return m_worker.data();
        });
    }

    void cleanup()
    {
        // The real search test installs a factory that holds references to its own local
        // variables. Clearing it here keeps a later list from calling into a function that has
        // returned.
        NodeListWidget::setSearchWorkerFactory({});
        QVERIFY(m_fx.tearDown());
    }

    // The stored decoders in sort order, each asked by unicast for its name, which
    // reaches its row and the database; the real query thread against FakeNodes.
    void rxLoadsAndAsks()
    {
        // The decoder with sort 2 is stored first, so the order shown below can only come from the
        // sort values and not from the order of insertion.
        QCOMPARE(storeDecoder(at(3), 13, "Second", 2), 0);
        QCOMPARE(storeDecoder(at(2), 12, "First", 1), 0);
        FakeNodeInfo info;
        info.id = 12;
        info.devModel = kDecoderModel;
        info.userName = "Renamed";
        FakeNode d2(at(2), info);
        // The list asks its nodes as soon as it has loaded them, so the node must be listening
        // before the list is built. Only host 2 has a node; host 3 never answers and keeps the
        // name "Second".
        QVERIFY(d2.listenBinary());
        RXWidget list;
        QVERIFY(listed(list));
        QTableWidget *table = list.table();
        QStringList headers;
        for (int c = 0; c < 6; ++c)
            headers << table->horizontalHeaderItem(c)->text();
        QCOMPARE(headers, (QStringList{"全选", "序号", "ID", "IP", "名称", "操作"}));
        QCOMPARE(shownRows(table), (QStringList{"12|" + at(2) + "|First", "13|" + at(3) + "|Second"}));
        for (int r = 0; r < 2; ++r) {
            QCOMPARE(table->rowHeight(r), 48);
            QCOMPARE(table->item(r, 0)->checkState(), Qt::Unchecked);
            QCOMPARE(table->item(r, 1)->text(), QString::number(r + 1));
        }
        // The answer comes through the query thread, so the table still shows "First" for a while
        // and has to be polled.
        QTRY_COMPARE_WITH_TIMEOUT(table->item(0, 4)->text(), QString("Renamed"), kHangGuardMs);
        // Stored by the database thread.
        settleDatabaseWrites();
        QCOMPARE(rows("SELECT name FROM dp_output_id WHERE id = 12"), QStringList{"Renamed"});
        QCOMPARE(rows("SELECT name FROM dp_output_id WHERE id = 13"), QStringList{"Second"});
        QVERIFY(d2.waitBinaryRequests(2));
    }

    void rxSearch_data()
    {
        QTest::addColumn<QString>("setup"); // "listed5": id 5 stored before the list; "late5": after
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("searchListBeforeEnd");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("stored"); // dp_output_id "id|ip|name|width|sort" by id
        QTest::addColumn<bool>("flag");
        // Here base is the stored form of the one decoder every case starts with: 12, its IP,
        // First, width 1920, sort 1. The stored column is ordered by id as a number, which is why
        // id 5 comes before it in later cases.
        const QString a = at(20), b = at(21), base = "12|" + at(2) + "|First|1920|1";
        // The second reply neither adds a row nor a second entry to the search list. The new
        // decoder takes its IP as its name and gets sort 2, one more than the highest stored
        // value.
        QTest::newRow("one decoder answers twice")
            << "" << QStringLiteral("R %1 30 2 51;R %1 30 2 51;F").arg(a) << 1
            << QStringList{"12|" + at(2) + "|First", "30|" + a + "|" + a}
            << QStringList{base, "30|" + a + "|" + a + "|1920|2"} << true;
        // Type 1 and model 52 are each enough to drop a reply, so nothing is even held for the
        // search end.
        QTest::newRow("encoder and unsupported model")
            << "" << QStringLiteral("R %1 30 1 53;R %2 31 2 52;F").arg(a, b) << 0
            << QStringList{"12|" + at(2) + "|First"} << QStringList{base} << false;
        // 300 does not fit in an octet and "host" is no number at all; both are dropped before a
        // row is made.
        QTest::newRow("reply IP not an address")
            << "" << "R 127.0.87.300 30 2 51;R host 31 2 51;F" << 0
            << QStringList{"12|" + at(2) + "|First"} << QStringList{base} << false;
        // This script has no "F", so it shows the state during a search: the row is there and one
        // node is held, but the database and the flag are unchanged.
        QTest::newRow("named N/A keeps its IP text")
            << "" << QStringLiteral("R %1 30 2 51;N %1 N/A").arg(a) << 1
            << QStringList{"12|" + at(2) + "|First", "30|" + a + "|" + a}
            << QStringList{base} << false;
        // Name and output attributes that arrive before the end are stored with the new decoder,
        // so the width is 1280 and not the default 1920.
        QTest::newRow("valid name before the end")
            << "" << QStringLiteral("R %1 30 2 51;N %1 Stage left;V %1 1280 720 50;F").arg(a) << 1
            << QStringList{"12|" + at(2) + "|First", "30|" + a + "|Stage left"}
            << QStringList{base, "30|" + a + "|Stage left|1280|2"} << true;
        // The row shows the IP as the name because the list does not know the stored one, while
        // the database keeps the name Five and sort 3 and takes the new address.
        QTest::newRow("stored id 5 without a row, new IP")
            << "late5" << QStringLiteral("R %1 5 2 51;F").arg(b) << 1
            << QStringList{"12|" + at(2) + "|First", "5|" + b + "|" + b}
            << QStringList{"5|" + b + "|Five|1920|3", base} << true;
        // An id that already has a row is left alone when it answers from elsewhere: neither the
        // row nor the stored address changes, and nothing is held for the end.
        QTest::newRow("listed id 5 from a new IP")
            << "listed5" << QStringLiteral("R %1 5 2 51;F").arg(b) << 0
            << QStringList{"12|" + at(2) + "|First", "5|" + at(9) + "|Five"}
            << QStringList{"5|" + at(9) + "|Five|1920|3", base} << false;
        QTest::newRow("nothing found") << "" << "F" << 0 << QStringList{"12|" + at(2) + "|First"}
                                       << QStringList{base} << false;
    }
    void rxSearch()
    {
        QFETCH(QString, setup);
        QFETCH(QString, script);
        QFETCH(int, searchListBeforeEnd);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, stored);
        QFETCH(bool, flag);
        QCOMPARE(storeDecoder(at(2), 12, "First", 1), 0);
        if (setup == "listed5")
            QCOMPARE(storeDecoder(at(9), 5, "Five", 3), 0);
        RXWidget list;
        QVERIFY(listed(list));
        // The list has been read by now, so this id 5 is in the database without having a row. The
        // matrix output on the same address is there to show that it moves along with the decoder.
        if (setup == "late5") {
            QCOMPARE(storeDecoder(at(9), 5, "Five", 3), 0);
            QCOMPARE(addMatrix(2, {"127.0.87.9"}), 0);
        }
        QVERIFY(m_worker);
        QVERIFY(refreshed(list));
        // The fake worker notes its calls as text; the start of the search must be the first of
        // them.
        QCOMPARE(m_worker->calls.value(0), QString("startSearch(3)"));
        QStringList steps = script.split(';');
        // The closing "F" is held back, because the search end empties the search list and its
        // size has to be looked at before that.
        const bool ends = steps.last() == "F";
        if (ends)
            steps.removeLast();
        play(m_worker, steps.join(';'));
        QCOMPARE(list.searchList().size(), searchListBeforeEnd);
        if (ends)
            play(m_worker, "F");
        QCOMPARE(shownRows(list.table()), shown);
        QCOMPARE(rows("SELECT id || '|' || ip || '|' || name || '|' || width || '|' || sort FROM dp_output_id "
                      "ORDER BY id"),
                 stored);
        QCOMPARE(UIData::instance()->getWallsChanged(), flag);
        // A search that ended leaves no node held and has made sure that matrix 0 exists, even
        // when nothing was found.
        if (ends) {
            QVERIFY(list.searchList().isEmpty());
            QCOMPARE(rows("SELECT count(*) FROM dp_matrix WHERE id = 0"), QStringList{"1"});
        }
        if (setup == "late5")
            QCOMPARE(rows("SELECT ip FROM dp_matrix_outputs WHERE wall_id = 2"), QStringList{at(21)});
    }

    // However many nodes are stored, a list reads and builds every one up to the id space
    // (kMaxNodeRows) in its order, says once that it left some out, and a search reply from a node
    // stored but not listed, at its stored address, adds no row and stores nothing new.
    void storedNodesCostTheCap_data()
    {
        QTest::addColumn<bool>("encoders");
        QTest::addColumn<int>("stored");
        // Each kind of list runs once below the cap and once far above it, so the same checks
        // cover a whole list and a cut one.
        for (bool encoders : {false, true}) {
            const char *list = encoders ? "encoders" : "decoders";
            QTest::addRow("%s, ten", list) << encoders << 10;
            QTest::addRow("%s, a million", list) << encoders << 1000000;
        }
    }
    void storedNodesCostTheCap()
    {
        QFETCH(bool, encoders);
        QFETCH(int, stored);
        constexpr int cap = SQLiteDB::kMaxNodeRows;
        // Every stored node shares this address. A reply from it with the highest id therefore
        // stands for a node that is stored at just that address, whether or not it has a row.
        const QString known = at(250);
        const QString table = encoders ? "dp_source" : "dp_output_id";
        if (encoders) {
            // The statement runs once for each number from 1 to stored, bound as ?1. Id, name and
            // sort all come from that number, so the order of the list is the order of the ids.
            QVERIFY(TempDb::insertNumbered(m_fx.db->mainPath(),
                                           QStringLiteral("INSERT INTO dp_source (id, dev_id, name, type, ip, sort) "
                                                          "VALUES ('src-' || ?1, ?1, 'E' || ?1, 1, '%1', ?1)")
                                               .arg(known),
                                           1, stored));
            // The encoder list shows granted sources only, so each source also needs its row for
            // user 0.
            QVERIFY(TempDb::insertNumbered(m_fx.db->mainPath(),
                                           "INSERT INTO dp_user_source (user_id, source_id) VALUES (0, 'src-' || ?1)",
                                           1, stored));
        } else {
            QVERIFY(TempDb::insertNumbered(m_fx.db->mainPath(),
                                           QStringLiteral("INSERT INTO dp_output_id (id, ip, name, dev_type, dev_model, "
                                                          "sort) VALUES (?1, '%1', 'D' || ?1, 2, %2, ?1)")
                                               .arg(known)
                                               .arg(kDecoderModel),
                                           1, stored));
        }
        LogCapture log;
        // The counter runs on over the whole process, so the cost of this list is a difference. It
        // is taken before the constructor, which already starts the read.
        const quint64 before = SQLiteDB::Statement::rowsStepped();
        std::unique_ptr<NodeListWidget> list(encoders ? static_cast<NodeListWidget *>(new TXWidget)
                                                       : static_cast<NodeListWidget *>(new RXWidget));
        QVERIFY(listed(*list));
        const quint64 read = SQLiteDB::Statement::rowsStepped() - before;
        // The encoders are read a few rounds of the granted rows at most.
        const quint64 bound = quint64(encoders ? 4 : 1) * (cap + 1) + 16;
        QVERIFY2(read <= bound, qPrintable(QString::number(read)));
        const bool cut = stored > cap;
        const int shown = std::min(stored, cap);
        // The list answers while its rows come a slice at a time (a short one is whole at
        // once); a search first adds the rest.
        QCOMPARE(list->table()->rowCount(), std::min(shown, RowFeed::kFirstRows));
        if (cut) {
            QVERIFY(list->rowsComing());
            QTRY_VERIFY_WITH_TIMEOUT(list->table()->rowCount() > RowFeed::kFirstRows, kHangGuardMs);
        }
        QCOMPARE(log.count("are stored; the first"), cut ? 1 : 0);

        QVERIFY(m_worker);
        QVERIFY(refreshed(*list));
        // Pressing refresh has put in the rows still to come, so the count is exact at once and
        // needs no polling.
        QCOMPARE(list->table()->rowCount(), shown);
        // Ids were given out in sort order from 1, so the last row's id equals the number of rows.
        // Any gap or change of order would show here.
        QCOMPARE(list->table()->item(shown - 1, NodeListWidget::IdColumn)->text(), QString::number(shown));
        const QString type = encoders ? "1 53" : QStringLiteral("2 %1").arg(kDecoderModel);
        play(m_worker, QStringLiteral("R %1 %2 %3;R %4 %5 %3;F").arg(known).arg(stored).arg(type, at(20)).arg(stored + 1));
        // Only the new node adds a row, and it comes after the capped rows. The table in the
        // database also grows by one, so the reply of the stored node has written no second row.
        QCOMPARE(list->table()->rowCount(), shown + 1);
        QCOMPARE(list->table()->item(shown, NodeListWidget::IdColumn)->text(), QString::number(stored + 1));
        QCOMPARE(rows("SELECT count(*) FROM " + table), QStringList{QString::number(stored + 1)});
    }

    // The other readers of the node tables in the settings window (the decoder version
    // list, the node choice of the more-settings pages) take as many rows as the lists,
    // in the same order, and say once that they left some out.
    void otherReadersCostTheCap_data()
    {
        // The columns built and lines are the rows the reader should end up with and the times it
        // should log that some were left out.
        QTest::addColumn<QString>("reader");
        QTest::addColumn<int>("decoders");
        QTest::addColumn<int>("encoders");
        QTest::addColumn<int>("built");
        QTest::addColumn<int>("lines");
        constexpr int cap = SQLiteDB::kMaxNodeRows;
        QTest::newRow("version list, ten") << "versions" << 10 << 0 << 10 << 0;
        QTest::newRow("version list, a million") << "versions" << 1000000 << 0 << cap << 1;
        QTest::newRow("encoder version list, a million") << "encoder versions" << 0 << 1000000 << cap << 1;
        QTest::newRow("decoder choice, a million") << "decoders" << 1000000 << 0 << cap << 1;
        // Each of the two node tables is capped by itself, so ten encoders still follow a full set
        // of decoders and the sum is cap + 10. Only the table that was cut is logged.
        QTest::newRow("device choice, a million decoders") << "devices" << 1000000 << 10 << cap + 10 << 1;
        QTest::newRow("device choice, a million encoders") << "devices" << 10 << 1000000 << 10 + cap << 1;
    }
    void otherReadersCostTheCap()
    {
        QFETCH(QString, reader);
        QFETCH(int, decoders);
        QFETCH(int, encoders);
        QFETCH(int, built);
        QFETCH(int, lines);
        constexpr int cap = SQLiteDB::kMaxNodeRows;
        // Each node on its own address, decoder i on 10.(64 + i / 65536).x.y and encoder i
        // on 10.(128 + i / 65536).x.y.
        const auto address = [](int table) {
            return QStringLiteral("'10.' || (%1 + ?1 / 65536) || '.' || (?1 / 256 % 256) || '.' || (?1 % 256)")
                .arg(64 * table);
        };
        // The same sum as in the SQL above, for the expected values. The two have to be changed
        // together.
        const auto addressOf = [](int table, int i) {
            return QStringLiteral("10.%1.%2.%3").arg(64 * table + i / 65536).arg(i / 256 % 256).arg(i % 256);
        };
        // Zero nodes count as stored without touching the database, so every case can ask for both
        // tables.
        const auto store = [this](const QString &insert, int count) {
            return count == 0 || TempDb::insertNumbered(m_fx.db->mainPath(), insert, 1, count);
        };
        QVERIFY(store(QStringLiteral("INSERT INTO dp_output_id (id, ip, name, dev_type, dev_model, sort) "
                                     "VALUES (?1, %1, 'D' || ?1, 2, %2, ?1)")
                          .arg(address(1))
                          .arg(kDecoderModel),
                      decoders));
        // The encoder version list reads the encoder nodes, the device choice the sources.
        QVERIFY(store(reader == "encoder versions"
                          ? QStringLiteral("INSERT INTO dp_input_id (id, ip, dev_type, dev_model) VALUES (?1, %1, 1, %2)")
                                .arg(address(2))
                                .arg(kEncoderModel)
                          : QStringLiteral("INSERT INTO dp_source (id, dev_id, name, type, ip, sort) "
                                           "VALUES ('src-' || ?1, ?1, 'E' || ?1, 1, %1, ?1)")
                                .arg(address(2)),
                      encoders));
        LogCapture log;
        const quint64 before = SQLiteDB::Statement::rowsStepped();
        MoreSettingForm form;
        // Declared after form, so the page goes first when the test ends and takes itself out of
        // its parent; the form then does not delete it a second time.
        std::unique_ptr<QWidget> page;
        QStringList shown;
        if (reader.contains("versions")) {
            QWidget *versions = nullptr;
            QTableWidget *table = nullptr;
            // The two version widgets each have their own reading method, and a function object
            // lets the wait below serve both.
            std::function<bool()> reading;
            if (reader == "versions") {
                auto *decoders = new RXInfoWidget;
                versions = decoders;
                table = decoders->table();
                reading = [decoders] { return decoders->reading(); };
            } else {
                auto *encoderNodes = new TXInfoWidget;
                versions = encoderNodes;
                table = encoderNodes->table();
                reading = [encoderNodes] { return encoderNodes->reading(); };
            }
            page.reset(versions);
            // Read by the database thread; then the rows come a slice at a time (a short
            // list is whole at once).
            QVERIFY(QTest::qWaitFor([&reading] { return !reading(); }, kHangGuardMs));
            // The first look finds one slice at most; the loop below may only run once the count
            // has reached built.
            QCOMPARE(table->rowCount(), std::min(built, RowFeed::kFirstRows));
            QTRY_COMPARE_WITH_TIMEOUT(table->rowCount(), built, kHangGuardMs);
            for (int row = 0; row < table->rowCount(); ++row)
                shown << table->item(row, 2)->text();
        } else {
            // The OSD page offers decoders only and the reboot page every device, which makes them
            // the two cases of the node choice.
            NodeSubPage *choice = reader == "decoders" ? static_cast<NodeSubPage *>(new NodeOSDForm(&form))
                                                       : static_cast<NodeSubPage *>(new NodeRebootForm(&form));
            page.reset(choice);
            QTRY_VERIFY_WITH_TIMEOUT(!choice->listReading(), kHangGuardMs);
            for (int row = 0; row < choice->checkList()->count(); ++row)
                shown << choice->checkList()->item(row)->data(Qt::UserRole).toString();
        }
        const quint64 read = SQLiteDB::Statement::rowsStepped() - before;
        // Each table read takes one row more than it keeps; the pages read a few rows of
        // their own.
        const quint64 bound = quint64(decoders > cap || encoders > cap ? 2 : 1) * (cap + 1) + 64;
        QVERIFY2(read <= bound, qPrintable(QString::number(read)));
        QCOMPARE(shown.size(), built);
        // Decoders first, in list order from the first, then the encoders in table order.
        const int lastDecoder = std::min(decoders, cap);
        // The encoder version case stores no decoder, and its list then starts with encoders, so
        // the two comparisons are skipped.
        if (lastDecoder > 0) {
            QCOMPARE(shown.first(), addressOf(1, 1));
            QCOMPARE(shown.at(lastDecoder - 1), addressOf(1, lastDecoder));
        }
        // In the remaining two cases the list ends with encoders. The last one must be the encoder
        // with the number of the cap, or the tenth if only ten are stored.
        if (reader != "versions" && reader != "decoders") {
            const int lastEncoder = std::min(encoders, cap);
            QCOMPARE(shown.last(), addressOf(2, lastEncoder));
        }
        QCOMPARE(log.count("are stored; the first"), lines);
    }

    // A reply found by broadcast is asked by broadcast, through the search worker.
    void rxQueriesFollowTheReplyRoute()
    {
        RXWidget list;
        QVERIFY(listed(list));
        QVERIFY(refreshed(list));
        // The last argument is the route of the reply. It has to come back as the closing 1 in
        // both queries the list hands to its worker.
        m_worker->reply(FakeSearchWorker::node(at(20), "02:00:00:00:00:20", 2, kDecoderModel, 30, 1));
        pump();
        // The first call is the start of the search and is left out. The search has not ended, so
        // the queries are made as soon as a reply comes in.
        QCOMPARE(m_worker->calls.mid(1), (QStringList{"getVoAttr(02:00:00:00:00:20," + at(20) + ",1)",
                                                      "getUserDefInfo(02:00:00:00:00:20," + at(20) + ",1)"}));
    }

    // A refresh while a search runs shows nothing more; the overlay and mask come and go.
    void rxOverlay()
    {
        QWidget top;
        top.resize(1200, 700);
        auto *list = new RXWidget(&top);
        QVERIFY(listed(*list));
        list->resize(1165, 591);
        top.show();
        QVERIFY(QTest::qWaitForWindowExposed(&top));
        // A search that the worker refuses must not bring up the overlay, since no search end
        // would follow to take it away.
        m_worker->startResult = false;
        QVERIFY(refreshed(*list));
        QVERIFY(list->loadingOverlay()->isHidden());
        m_worker->startResult = true;
        QVERIFY(refreshed(*list));
        QVERIFY(list->loadingOverlay()->isVisible());
        QVERIFY(list->mask() && list->mask()->isVisible());
        // The mask belongs to the window around the list and not to the list, so it can shade more
        // than the list's own area.
        QCOMPARE(list->mask()->parentWidget(), &top);
        QVERIFY(list->loadingOverlay()->panel()->isAnimating());
        m_worker->finish();
        pump();
        QVERIFY(list->loadingOverlay()->isHidden());
        QVERIFY(list->mask()->isHidden());
    }

    // A new decoder at the search end: its output of matrix 0 and, at the node, the matrix
    // set-up. It keeps its IP text as its name, so it is not renamed.
    void rxNewDecoderJoinsDefaultMatrix()
    {
        FakeNode d6(at(6));
        // The commands go out during the search end, so the node has to be listening before the
        // script is played.
        QVERIFY(d6.listenCommands());
        RXWidget list;
        QVERIFY(listed(list));
        QVERIFY(refreshed(list));
        play(m_worker, QStringLiteral("R %1 16 2 51;V %1 1280 720 50;F").arg(at(6)));
        QVERIFY(d6.waitCommands(4));
        // The order is part of the check: the matrix is made first, then the protocol, the output
        // format and the key lock follow. The format is the one from the "V" step, 1280 x 720 at
        // 50.
        QCOMPARE(received(d6), (QStringList{R"({"cmd":"newmatrix"})",
                                            R"({"cmd":"setprotocol","protocol":0})",
                                            R"({"chn":0,"cmd":"setvoattr","height":720,"hz":50,"width":1280})",
                                            R"({"cmd":"setkeylock","lock":1})"}));
        QCOMPARE(rows("SELECT wall_id || '|' || ip FROM dp_matrix_outputs"),
                 QStringList{"0|" + at(6)});
    }

    // Renaming through the dialog: stored, shown and sent; an empty name is refused.
    void rxRename_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accept");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("sent");
        QTest::newRow("new name") << "Stage" << true << "Stage" << QStringList()
                                  << QStringList{R"({"cmd":"setuserboardinfo","name":"Stage"})"};
        QTest::newRow("empty") << "" << true << "First" << QStringList{"提示|名称不能为空"} << QStringList();
        QTest::newRow("cancelled") << "Stage" << false << "First" << QStringList() << QStringList();
        const QString longName = QString(90, QChar(0x5385)); // 270 bytes: 85 characters fit
        QTest::newRow("over 255 bytes") << longName << true << longName.left(85) << QStringList()
                                        << QStringList{QStringLiteral(R"({"cmd":"setuserboardinfo","name":"%1"})")
                                                           .arg(longName.left(85))};
    }
    void rxRename()
    {
        QFETCH(QString, text);
        QFETCH(bool, accept);
        QFETCH(QString, stored);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, sent);
        QCOMPARE(storeDecoder(at(2), 12, "First", 1), 0);
        FakeNode d2(at(2));
        QVERIFY(d2.listenCommands());
        RXWidget list;
        QVERIFY(listed(list));
        QString asked;
        // Runs while the dialog is open. It first notes title, label and the text offered, and
        // only then types the new name, so asked holds the old name. The captured locals are still
        // alive, because the dialog opens and closes inside clickRowButton.
        m_fx.prompt->look = [&](QDialog *d) {
            auto *input = qobject_cast<QInputDialog *>(d);
            QVERIFY(input);
            asked = input->windowTitle() + '|' + input->labelText() + '|' + input->textValue();
            QCOMPARE(input->textEchoMode(), QLineEdit::Normal);
            input->setTextValue(text);
        };
        // The last value decides between accepting and cancelling, so the cancelled case types a
        // name as well and still must change nothing.
        m_fx.prompt->answers = {DialogPrompt::Answer{{}, QString(), accept}};
        clickRowButton(list, 0, "editButton");
        QCOMPARE(asked, QString("重命名|请输入名称|First"));
        QTRY_COMPARE_WITH_TIMEOUT(m_fx.prompt->shown, shown, kHangGuardMs);
        QCOMPARE(rows("SELECT name FROM dp_output_id"), QStringList{stored});
        QCOMPARE(list.table()->item(0, 4)->text(), stored);
        QCOMPARE(UIData::instance()->getWallsChanged(), !sent.isEmpty());
        // The marker goes to the same node after everything the rename may have sent. When it has
        // arrived, any other command would be in front of it: with an empty name the node must
        // have the marker and nothing else.
        sendJsonToNode(at(2), QJsonObject{{"cmd", "marker"}});
        QVERIFY(d2.waitCommands(sent.size() + 1));
        QCOMPARE(received(d2), sent + QStringList{R"({"cmd":"marker"})"});
    }

    // Moving swaps the two sort values only; the ends do nothing.
    void rxMove()
    {
        // The sort values 4, 7 and 9 have gaps, so a swap can be told from a renumbering of the
        // rows.
        QCOMPARE(storeDecoder(at(2), 12, "A", 4), 0);
        QCOMPARE(storeDecoder(at(3), 13, "B", 7), 0);
        QCOMPARE(storeDecoder(at(4), 14, "C", 9), 0);
        RXWidget list;
        QVERIFY(listed(list));
        clickRowButton(list, 0, "upButton");
        clickRowButton(list, 2, "downButton");
        // Up on the first row and down on the last have no neighbour to swap with, and the flag
        // shows that they do not count as a change.
        QVERIFY(!UIData::instance()->getWallsChanged());
        clickRowButton(list, 1, "downButton");
        QCOMPARE(shownRows(list.table()),
                 (QStringList{"12|" + at(2) + "|A", "14|" + at(4) + "|C", "13|" + at(3) + "|B"}));
        // The selection goes with the moved decoder to row 2, so pressing the button again would
        // act on the same node.
        QCOMPARE(list.table()->currentRow(), 2);
        // B had 7 and C had 9; after the move B has 9 and C has 7, while A keeps its 4.
        QCOMPARE(rows("SELECT id || ':' || sort FROM dp_output_id ORDER BY id"),
                 (QStringList{"12:4", "13:9", "14:7"}));
        // The record behind the row has to carry the new value too, since a later move would
        // otherwise swap an outdated one.
        QCOMPARE(list.rowRecord(2).sort, 9);
        QVERIFY(UIData::instance()->getWallsChanged());
        // The first click on a header other than 0 sorts descending; 0 checks every row.
        list.table()->horizontalHeader()->sectionClicked(2);
        // The ids are 12, 14 and 13 from top to bottom at this point, so 14 in front can only come
        // from the descending sort.
        QCOMPARE(list.table()->item(0, 2)->text(), QString("14"));
        list.table()->horizontalHeader()->sectionClicked(0);
        for (int r = 0; r < 3; ++r)
            QCOMPARE(list.table()->item(r, 0)->checkState(), Qt::Checked);
    }

    // Two consecutive checked rows go from every table and are told "deletewall"; the
    // unchecked one stays.
    void rxDelete()
    {
        QCOMPARE(storeDecoder(at(2), 12, "A", 1), 0);
        QCOMPARE(storeDecoder(at(3), 13, "B", 2), 0);
        QCOMPARE(storeDecoder(at(4), 14, "C", 3), 0);
        WallData wall = wall2x2(7, "Front");
        QCOMPARE(SQLiteDB::WallTable().insertOne(&wall), 0);
        // Decoder A stands on a wall, B and C are matrix outputs, and B and C have power commands.
        // Between them the rows cover each table that names a decoder by its IP.
        QCOMPARE(SQLiteDB::WallNodeTable().addWallNode(7, at(2).toUtf8().constData(), 0, 0), 0);
        QCOMPARE(addMatrix(2, {"127.0.87.3", "127.0.87.4"}), 0);
        QCOMPARE(m_fx.db->mainExec(QStringLiteral("INSERT INTO dp_node_cmd (ip, on_cmd, off_cmd) VALUES ('%1', 'x', 'y'), "
                                               "('%2', 'x', 'y')")
                                    .arg(at(3), at(4))),
                 0);
        FakeNode d2(at(2)), d3(at(3)), d4(at(4));
        for (FakeNode *d : {&d2, &d3, &d4})
            QVERIFY(d->listenCommands());
        RXWidget list;
        QVERIFY(listed(list));

        // Nothing checked: nothing changes.
        list.deleteButton()->click();
        pump();
        // The question is asked even when no row is checked; the rows, the flag and so the
        // database are left as they are.
        QCOMPARE(m_fx.prompt->shown, QStringList{"提示|确定删除吗?"});
        QCOMPARE(list.table()->rowCount(), 3);
        QVERIFY(!UIData::instance()->getWallsChanged());

        // Two rows next to each other are the hard case: once row 0 is removed the second one
        // moves up to its place, and a loop that simply counted on would pass over it.
        list.table()->item(0, 0)->setCheckState(Qt::Checked);
        list.table()->item(1, 0)->setCheckState(Qt::Checked);
        m_fx.prompt->reply = QMessageBox::No;
        list.deleteButton()->click();
        pump();
        QCOMPARE(list.table()->rowCount(), 3);
        m_fx.prompt->reply = QMessageBox::Yes;
        list.deleteButton()->click();
        pump();
        QCOMPARE(shownRows(list.table()), QStringList{"14|" + at(4) + "|C"});
        QCOMPARE(rows("SELECT ip FROM dp_output_id"), QStringList{at(4)});
        // Holds whether the wall's cell is emptied or its row removed; what matters is that no
        // cell still names a decoder.
        QCOMPARE(rows("SELECT count(*) FROM dp_wall_node WHERE ip <> ''"), QStringList{"0"});
        QCOMPARE(rows("SELECT ip FROM dp_matrix_outputs"), QStringList{at(4)});
        QCOMPARE(rows("SELECT ip FROM dp_node_cmd"), QStringList{at(4)});
        QVERIFY(UIData::instance()->getWallsChanged());
        QVERIFY(d2.waitCommands(1));
        QVERIFY(d3.waitCommands(1));
        QCOMPARE(received(d2), QStringList{R"({"cmd":"deletewall"})"});
        QCOMPARE(received(d3), QStringList{R"({"cmd":"deletewall"})"});
        // The stored decoder must stay silent, which takes a wait of a fixed 300 ms because there
        // is no event to wait for.
        QVERIFY(!d4.waitCommands(1, 300));
    }

    // A decoder row that could not be deleted stays, with "删除失败".
    void rxDeleteFails()
    {
        QCOMPARE(storeDecoder(at(2), 12, "A", 1), 0);
        RXWidget list;
        QVERIFY(listed(list));
        // Done after the list has loaded, so that the delete is what meets the failing table and
        // the row to be checked is already there.
        QVERIFY(TempDb::makeTableFail(m_fx.db->files.mainPath(), "dp_output_id"));
        list.table()->item(0, 0)->setCheckState(Qt::Checked);
        list.deleteButton()->click();
        pump();
        // The row must outlast the failed delete. The flag checked below stays unset too, so the
        // walls are not loaded again for a change that did not happen.
        QCOMPARE(list.table()->rowCount(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(m_fx.prompt->shown, (QStringList{"提示|确定删除吗?", "提示|删除失败"}), kHangGuardMs);
        QVERIFY(!UIData::instance()->getWallsChanged());
    }

    // The encoder list shows the sources granted to "admin".
    void txLoads()
    {
        // Cam is stored first but has the higher sort value, so Desk has to come out on top.
        QCOMPARE(storeEncoder(at(40), 40, "Cam", 2), 0);
        QCOMPARE(storeEncoder(at(41), 41, "Desk", 1), 0);
        TXWidget list;
        QVERIFY(listed(list));
        QStringList headers;
        for (int c = 0; c < 6; ++c)
            headers << list.table()->horizontalHeaderItem(c)->text();
        QCOMPARE(headers, (QStringList{"全选", "序号", "ID", "IP地址", "设备名称", "操作"}));
        QCOMPARE(shownRows(list.table()), (QStringList{"41|" + at(41) + "|Desk", "40|" + at(40) + "|Cam"}));
        QCOMPARE(list.table()->rowHeight(0), 48);
    }

    void txSearch_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("sources"); // dev_id|ip|name by dev_id
        QTest::addColumn<QStringList>("inputs");  // id|ip|name
        QTest::addColumn<bool>("flag");
        // Here s is the encoder every case starts with. It has the same three fields in the shown
        // rows, the sources and the input nodes, so differences between the three columns stand
        // out.
        const QString a = at(50), s = "40|" + at(40) + "|Cam";
        // A new encoder is written both as a source and as an input node, with its IP as the name
        // in each.
        QTest::newRow("new encoder") << QStringLiteral("R %1 50 1 53;F").arg(a)
                                     << QStringList{s, "50|" + a + "|" + a}
                                     << QStringList{s, "50|" + a + "|" + a}
                                     << QStringList{"40|" + at(40) + "|Cam", "50|" + a + "|" + a} << true;
        // A name that arrives before the search end goes into both tables in place of the IP.
        QTest::newRow("new encoder named") << QStringLiteral("R %1 50 1 53;N %1 Podium;F").arg(a)
                                           << QStringList{s, "50|" + a + "|Podium"}
                                           << QStringList{s, "50|" + a + "|Podium"}
                                           << QStringList{"40|" + at(40) + "|Cam", "50|" + a + "|Podium"} << true;
        // The two replies fail on one condition each: the first has the type and model of a
        // decoder, the second the right type with model 52.
        QTest::newRow("decoder and unsupported model")
            << QStringLiteral("R %1 50 2 51;R %1 51 1 52;F").arg(a) << QStringList{s} << QStringList{s}
            << QStringList{"40|" + at(40) + "|Cam"} << false;
        QTest::newRow("IP not an address") << "R 10.0.0.256 50 1 53;F" << QStringList{s} << QStringList{s}
                                           << QStringList{"40|" + at(40) + "|Cam"} << false;
        // For a node with a row the text "N/A" is shown as it is but does not replace the stored
        // name.
        QTest::newRow("listed node reports N/A")
            << QStringLiteral("N %1 N/A;F").arg(at(40)) << QStringList{"40|" + at(40) + "|N/A"} << QStringList{s}
            << QStringList{"40|" + at(40) + "|Cam"} << false;
        // A real name is written to the source at once, while the input node keeps Cam and the
        // flag for changed sources stays unset.
        QTest::newRow("listed node reports a name")
            << QStringLiteral("N %1 Lectern;F").arg(at(40)) << QStringList{"40|" + at(40) + "|Lectern"}
            << QStringList{"40|" + at(40) + "|Lectern"} << QStringList{"40|" + at(40) + "|Cam"} << false;
    }
    void txSearch()
    {
        QFETCH(QString, script);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, sources);
        QFETCH(QStringList, inputs);
        QFETCH(bool, flag);
        QCOMPARE(storeEncoder(at(40), 40, "Cam", 1), 0);
        TXWidget list;
        QVERIFY(listed(list));
        QVERIFY(refreshed(list));
        QCOMPARE(m_worker->calls.value(0), QString("startSearch(3)"));
        play(m_worker, script);
        QCOMPARE(shownRows(list.table()), shown);
        QCOMPARE(rows("SELECT dev_id || '|' || ip || '|' || name FROM dp_source ORDER BY dev_id"), sources);
        QCOMPARE(rows("SELECT id || '|' || ip || '|' || name FROM dp_input_id ORDER BY id"), inputs);
        QCOMPARE(UIData::instance()->getSourcesChanged(), flag);
        // The encoder stored beforehand and the new one: a source without its grant row would not
        // show up the next time the list loads.
        if (flag)
            QCOMPARE(rows(QStringLiteral("SELECT count(*) FROM dp_user_source WHERE user_id = 0")),
                     QStringList{"2"});
    }

    // An encoder stored after the list was loaded that answers from a new IP gets a row,
    // and at the search end its source id, address and URLs change; one listed changes
    // nothing.
    void txStoredEncoderMoves()
    {
        QCOMPARE(storeEncoder(at(40), 40, "Cam", 1), 0);
        TXWidget list;
        QVERIFY(listed(list));
        // Stored after the list was read, so id 45 is in the database but has no row, while id 40
        // has one. The two replies below differ in just this.
        QCOMPARE(storeEncoder(at(45), 45, "Late", 2), 0);
        QVERIFY(refreshed(list));
        // Both nodes answer from an address that is not the stored one: 45 from host 46 and 40
        // from host 47.
        play(m_worker, QStringLiteral("R %1 45 1 53;R %2 40 1 53;F").arg(at(46), at(47)));
        // Only 45 gets a new row, and it shows the IP as its name. The stored name Late is unknown
        // to the list and stays in the database.
        QCOMPARE(shownRows(list.table()), (QStringList{"40|" + at(40) + "|Cam", "45|" + at(46) + "|" + at(46)}));
        // The forms of the two URLs differ because 40 keeps the one it was stored with, while 45
        // has the one written at the search end.
        QCOMPARE(rows("SELECT dev_id || '|' || ip || '|' || name || '|' || media_url FROM dp_source ORDER BY dev_id"),
                 (QStringList{"40|" + at(40) + "|Cam|tcp://" + at(40) + ":9705/channel=0",
                              "45|" + at(46) + "|Late|" + at(46) + ":9705/channel=0/stream=0"}));
        QCOMPARE(rows("SELECT ip FROM dp_input_id ORDER BY id"), (QStringList{at(40), at(46)}));
        QVERIFY(UIData::instance()->getSourcesChanged());
    }

    // A long reported name is cut to whole characters within the 64-byte field.
    void txLongNameCut()
    {
        TXWidget list;
        QVERIFY(listed(list));
        QVERIFY(refreshed(list));
        const QString longName = QString(30, QChar(0x5385)); // 90 bytes: 21 characters fit
        play(m_worker, QStringLiteral("R %1 50 1 53;N %1 %2;F").arg(at(50), longName));
        // 21 characters of three bytes are 63 bytes, which leaves one for the closing zero. A cut
        // at the byte limit alone would be fine here by chance only if it fell between characters.
        QCOMPARE(rows("SELECT name FROM dp_source"), QStringList{longName.left(21)});
    }

    // Delete: the source, its node row and power commands; a failing source delete keeps
    // its row and says so. No node command is sent.
    void txDelete_data()
    {
        QTest::addColumn<bool>("fail");
        QTest::newRow("deleted") << false;
        QTest::newRow("source delete fails") << true;
    }
    void txDelete()
    {
        QFETCH(bool, fail);
        QCOMPARE(storeEncoder(at(40), 40, "Cam", 1), 0);
        QCOMPARE(storeEncoder(at(41), 41, "Desk", 2), 0);
        QCOMPARE(m_fx.db->mainExec(QStringLiteral("INSERT INTO dp_node_cmd (ip, on_cmd, off_cmd) VALUES ('%1', 'x', 'y')")
                                    .arg(at(40))),
                 0);
        FakeNode e40(at(40));
        // The node listens although nothing should come, since otherwise the check for silence at
        // the end would prove nothing.
        QVERIFY(e40.listenCommands());
        TXWidget list;
        QVERIFY(listed(list));
        // The list must have loaded before this, because its rows come from the same table.
        if (fail)
            QVERIFY(TempDb::makeTableFail(m_fx.db->files.mainPath(), "dp_source"));
        list.table()->item(0, 0)->setCheckState(Qt::Checked);
        list.deleteButton()->click();
        pump();
        if (fail) {
            QCOMPARE(list.table()->rowCount(), 2);
            QTRY_COMPARE_WITH_TIMEOUT(m_fx.prompt->shown, (QStringList{"提示|确定删除吗?", "提示|删除失败"}), kHangGuardMs);
            // When the source cannot be deleted its input node and power commands are kept as
            // well, so the device is not left half removed.
            QCOMPARE(rows("SELECT ip FROM dp_input_id ORDER BY id"), (QStringList{at(40), at(41)}));
            QCOMPARE(rows("SELECT count(*) FROM dp_node_cmd"), QStringList{"1"});
        } else {
            QCOMPARE(shownRows(list.table()), QStringList{"41|" + at(41) + "|Desk"});
            QCOMPARE(rows("SELECT ip FROM dp_source"), QStringList{at(41)});
            QCOMPARE(rows("SELECT ip FROM dp_input_id"), QStringList{at(41)});
            QCOMPARE(rows("SELECT count(*) FROM dp_node_cmd"), QStringList{"0"});
            QCOMPARE(m_fx.prompt->shown, QStringList{"提示|确定删除吗?"});
        }
        // The flag follows the outcome: the sources are loaded again after a real deletion and not
        // after a failed one.
        QCOMPARE(UIData::instance()->getSourcesChanged(), !fail);
        QVERIFY(!e40.waitCommands(1, 300));
    }

    // Rename and move of an encoder source; the first header click sorts ascending.
    void txRenameAndMove()
    {
        QCOMPARE(storeEncoder(at(40), 40, "Cam", 1), 0);
        QCOMPARE(storeEncoder(at(41), 41, "Desk", 5), 0);
        FakeNode e41(at(41));
        QVERIFY(e41.listenCommands());
        TXWidget list;
        QVERIFY(listed(list));
        m_fx.prompt->look = [](QDialog *d) { qobject_cast<QInputDialog *>(d)->setTextValue("Board"); };
        // A default answer accepts the dialog, so the text typed in look is taken.
        m_fx.prompt->answers = {DialogPrompt::Answer{}};
        clickRowButton(list, 1, "editButton");
        QCOMPARE(rows("SELECT name FROM dp_source WHERE dev_id = 41"), QStringList{"Board"});
        QVERIFY(e41.waitCommands(1));
        QCOMPARE(received(e41), QStringList{R"({"cmd":"setuserboardinfo","name":"Board"})"});
        // Board is in row 1 with sort 5 and Cam above it has 1. Moving up swaps the two values, so
        // 41 ends with 1 and 40 with 5.
        clickRowButton(list, 1, "upButton");
        QCOMPARE(shownRows(list.table()), (QStringList{"41|" + at(41) + "|Board", "40|" + at(40) + "|Cam"}));
        QCOMPARE(rows("SELECT dev_id || ':' || sort FROM dp_source ORDER BY dev_id"),
                 (QStringList{"40:5", "41:1"}));
        QVERIFY(UIData::instance()->getSourcesChanged());
        list.table()->horizontalHeader()->sectionClicked(2);
        // The rows stood as 41 and 40 before the click, so 40 on top shows the ascending order;
        // the decoder list starts with descending instead.
        QCOMPARE(list.table()->item(0, 2)->text(), QString("40"));
    }

    // The settings pop-up's tabs, and the RX tab pictured with three decoders and during
    // a search, where the mask shades the list.
    void settingsTabsAndShots()
    {
        // Gives RX-A, RX-B and RX-C the ids 12 to 14 on hosts 2 to 4, with sort values from 0.
        for (int i = 0; i < 3; ++i)
            QCOMPARE(storeDecoder(at(2 + i), 12 + i, QByteArray("RX-").append(char('A' + i)).constData(), i), 0);
        QWidget top;
        top.resize(1366, 768);
        GlobalData::instance();
        auto *settings = new SettingLayout(&top);
        settings->setGeometry(top.rect());
        top.show();
        QVERIFY(QTest::qWaitForWindowExposed(&top));
        QTabWidget *tabs = settings->tabs();
        QCOMPARE(tabs->count(), 5);
        QCOMPARE((QStringList{tabs->tabText(0), tabs->tabText(1), tabs->tabText(2), tabs->tabText(3),
                              tabs->tabText(4)}),
                 (QStringList{"屏组管理", "RX", "TX", "高级设置", "软件管理"}));
        QCOMPARE(tabs->widget(1), settings->decoderList());
        QCOMPARE(tabs->widget(2), settings->encoderList());
        tabs->setCurrentIndex(1);
        pump();
        RXWidget *list = settings->decoderList();
        QVERIFY(listed(*list));
        QCOMPARE(list->table()->rowCount(), 3);
        // The height is read from the laid-out item and not from the row setting, so it is what
        // the picture really shows.
        for (int r = 0; r < 3; ++r)
            QCOMPARE(list->table()->visualItemRect(list->table()->item(r, 2)).height(), 48);
        const QImage before = top.grab().toImage();
        QVERIFY(keepArtifact(before, "rxlist.png"));
        // A point inside the table, in coordinates of the whole window. The same pixel is read
        // before and during the search, and the mask must have changed its colour.
        const QPoint probe = list->table()->viewport()->mapTo(&top, QPoint(20, 20));
        QVERIFY(refreshed(*list));
        QVERIFY(list->loadingOverlay()->isVisible());
        const QImage during = top.grab().toImage();
        QVERIFY(keepArtifact(during, "rxlist_search.png"));
        QVERIFY(during.pixelColor(probe) != before.pixelColor(probe));
        // The pop-up builds an encoder list after this one, so m_worker points to that list's
        // worker. The search end has to come from the worker that belongs to the decoder list.
        play(static_cast<FakeSearchWorker *>(list->searchWorker()), "F");
        QVERIFY(list->loadingOverlay()->isHidden());
    }

    // The real search over loopback: "刷新" on the RX tab of a page's settings pop-up
    // finds two decoders, stored under their IP text or reported name and made outputs
    // of matrix 0; closing the pop-up then makes the page manager reload the walls.
    void rxRealSearchThenClose()
    {
        const QString client = at(1);
        const quint16 mport = freeUdpPort(client);
        // The first port is passed in so that the second differs from it. Zero stands for no free
        // port and fails the check below.
        const quint16 bport = freeUdpPort(client, mport);
        QVERIFY(mport && bport);
        DiscoveryEndpoints e;
        // Each network role of the search gets a loopback address: host 2 takes the place of the
        // multicast group and host 3 that of the further target. Each node is thereby found by a
        // route of its own.
        e.groupAddress = at(2);
        e.groupPort = e.multicastListenPort = mport;
        e.searchTarget = e.queryExtraTarget = at(3);
        e.broadcastPort = e.broadcastListenPort = bport;
        e.listenAddress = QHostAddress(client);
        // The search sees the client address as the only local one and no broadcast addresses, so
        // it does not depend on the machine's network cards.
        e.localIps = [client] { return QStringList{client}; };
        e.broadcastList = [] { return QStringList(); };
        // The RX list is built first, then the TX list: each takes a worker of its own.
        QList<QPointer<SearchThreadWorker>> workers;
        // The lambda refers to e and workers, which live until this test returns; cleanup takes
        // the factory out afterwards.
        NodeListWidget::setSearchWorkerFactory([&] {
            workers << new SearchThreadWorker(e, SearchTiming{10, 50});
            return workers.last().data();
        });
        FakeNodeInfo d;
        d.devType = 2;
        d.devModel = kDecoderModel;
        d.id = 22;
        d.mac = "02:00:00:00:00:22";
        d.voWidth = 1280;
        d.voHeight = 720;
        d.voRate = 50;
        FakeNodeInfo d2 = d;
        d2.id = 23;
        d2.mac = "02:00:00:00:00:23";
        d2.userName = "Lobby";
        // The first node reports no name of its own and is expected under its IP text, the second
        // one as Lobby. They share the rest of the description except for id and MAC.
        FakeNode a(at(2), d), b(at(3), d2);
        QVERIFY(a.listenBinaryRoute(at(2), mport, client, mport));
        QVERIFY(b.listenBinaryRoute(at(3), bport, client, bport));
        QVERIFY(a.listenCommands());
        QVERIFY(b.listenCommands());

        // Declared before the page, which writes into it through a pointer.
        QStringList refreshes;
        PageManager manager;
        RecordingPage page("a.json", &refreshes);
        manager.addPage(&page);
        manager.openPage(0);
        page.slotOpenSetting();
        auto *settings = page.findChild<SettingLayout *>();
        QVERIFY(settings);
        RXWidget *list = settings->decoderList();
        QVERIFY(listed(*list));
        QCOMPARE(workers.size(), 2);
        QCOMPARE(list->searchWorker(), workers.first().data());
        // Set up before the click, so that a quick search end cannot be lost.
        QSignalSpy finished(workers.first().data(), &SearchWorker::searchFinish);
        list->refreshButton()->click();
        QVERIFY(finished.wait(10000));
        // The search end is emitted before the list has finished with it. The hidden overlay is
        // the sign that the list has handled it and that the rows can be read.
        QTRY_VERIFY_WITH_TIMEOUT(list->loadingOverlay()->isHidden(), kHangGuardMs);
        QCOMPARE(rows("SELECT id || '|' || ip || '|' || name || '|' || width || '|' || hz FROM dp_output_id ORDER BY id"),
                 (QStringList{"22|" + at(2) + "|" + at(2) + "|1280|50", "23|" + at(3) + "|Lobby|1280|50"}));
        QCOMPARE(rows("SELECT wall_id || '|' || ip FROM dp_matrix_outputs ORDER BY ip"),
                 (QStringList{"0|" + at(2), "0|" + at(3)}));
        // A row is added as its node answers: in whichever order the two answered.
        QStringList shown = shownRows(list->table());
        // Sorting the texts makes the comparison independent of which node answered first.
        shown.sort();
        QCOMPARE(shown, (QStringList{"22|" + at(2) + "|" + at(2), "23|" + at(3) + "|Lobby"}));
        QVERIFY(a.waitCommands(4));
        QCOMPARE(a.commands().at(0).bytes, QByteArray(R"({"cmd":"newmatrix"})"));
        QVERIFY(b.waitCommands(4));

        QVERIFY(UIData::instance()->getWallsChanged());
        // Opening the page has refreshed it already; the log is emptied so that it holds only what
        // closing the pop-up causes.
        refreshes.clear();
        settings->exitButton()->click();
        pump();
        // Exactly one refresh is expected, and afterwards the flag is down again, so the same
        // change does not reload the walls a second time.
        QCOMPARE(refreshes, QStringList{"a.json:0"});
        QVERIFY(!UIData::instance()->getWallsChanged());
    }
};

// Supplies main for this test class. The moc output follows because the class is defined in this
// source file and not in a header.
VELSTRO_ISOLATED_TEST_MAIN(TestNodeLists, QApplication)
#include "tst_nodelists.moc"
