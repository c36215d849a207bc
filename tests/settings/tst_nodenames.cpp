// The names the nodes report for themselves while the settings window's decoder and
// encoder lists fill: a name equal to the stored one writes nothing, changed names are
// stored on the database thread (the answers of one turn in one transaction, in order with
// the other writes), a row is found by its address in constant time, and with many nodes
// answering on loopback both lists complete while the GUI keeps answering. Silent stored
// nodes lie on 127.189.x.y, fake nodes on 127.0.189.x.
#include "core/globaldata.h"
#include "core/uidata.h"
#include "db/dboperation.h"
#include "db/dbworker.h"
#include "settings/rxwidget.h"
#include "settings/settinglayout.h"
#include "settings/tablerowindex.h"
#include "settings/txwidget.h"
#include "settings/versionwidget.h"
#include "widgets/rowfeed.h"

#include "dbtestutil.h"
#include "fakenode.h"
#include "fakesearchworker.h"
#include "guiprobe.h"
#include "hangguard.h"
#include "netns.h"
#include "settingsfixture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTableWidget>
#include <QtEndian>
#include <QtTest>

#include <memory>

namespace {

enum class Kind { Decoders, Encoders };

QString fakeAt(int host)
{
    return FakeNode::address(FakeNodeBlock::NodeNames, host);
}

// The SQL text of a silent node's address: 127.189.<n / 256>.<n % 256>.
const char *kSilentAddress = "'127.189.' || (?1 / 256) || '.' || (?1 % 256)";

QString silentAt(int n)
{
    return QStringLiteral("127.189.%1.%2").arg(n / 256).arg(n % 256);
}

// The file change counter in the header of an SQLite file: every committed transaction
// that wrote raises it.
quint32 changeCounter(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(24))
        return 0;
    const QByteArray bytes = file.read(4);
    return bytes.size() == 4 ? qFromBigEndian<quint32>(bytes.constData()) : 0;
}

// Nodes first..last stored as the lists read them, named "Stored <n>", at address(n)
// (an SQL expression of ?1).
bool storeNodes(const QString &db, Kind kind, int first, int last, const QString &address)
{
    const int count = last - first + 1;
    if (kind == Kind::Decoders)
        return TempDb::insertNumbered(db,
                                      QStringLiteral("INSERT INTO dp_output_id (id, ip, name, dev_type, dev_model, sort) "
                                                     "VALUES (?1, %1, 'Stored ' || ?1, 2, 51, ?1)")
                                          .arg(address),
                                      first, count);
    return TempDb::insertNumbered(db,
                                  QStringLiteral("INSERT INTO dp_source (id, dev_id, name, type, ip, sort) "
                                                 "VALUES ('src-' || ?1, ?1, 'Stored ' || ?1, 1, %1, ?1)")
                                      .arg(address),
                                  first, count)
           && TempDb::insertNumbered(db, "INSERT INTO dp_user_source (user_id, source_id) VALUES (0, 'src-' || ?1)",
                                     first, count)
           && TempDb::insertNumbered(db,
                                     QStringLiteral("INSERT INTO dp_input_id (id, ip, name, dev_type, dev_model) "
                                                    "VALUES (?1, %1, 'Stored ' || ?1, 1, 53)")
                                         .arg(address),
                                     first, count);
}

QString nameSql(Kind kind)
{
    return kind == Kind::Decoders ? QStringLiteral("SELECT name FROM dp_output_id ORDER BY id")
                                  : QStringLiteral("SELECT name FROM dp_source ORDER BY dev_id");
}

std::unique_ptr<NodeListWidget> makeList(Kind kind)
{
    if (kind == Kind::Decoders)
        return std::make_unique<RXWidget>();
    return std::make_unique<TXWidget>();
}

// The list read and every row added: thousands of rows, each with its buttons, take a
// loaded machine a while, so the guard is wider than for one event.
bool filled(NodeListWidget &list)
{
    return QTest::qWaitFor([&list] { return !list.listReading() && !list.rowsComing(); }, 4 * kHangGuardMs);
}

// An answer of a node's name, as the query thread delivers it.
void answer(NodeListWidget &list, Kind kind, const QString &ip, const QString &name)
{
    const UserDefInfo info = FakeSearchWorker::userInfo(name);
    if (kind == Kind::Decoders)
        static_cast<RXWidget &>(list).onGetUserInfo(ip, QStringLiteral("FF:FF:FF:FF:FF:FF"), info);
    else
        static_cast<TXWidget &>(list).onGetUserInfo(ip, QStringLiteral("FF:FF:FF:FF:FF:FF"), info);
}

QStringList names(const QTableWidget *table)
{
    QStringList out;
    for (int row = 0; row < table->rowCount(); ++row)
        out << table->item(row, NodeListWidget::NameColumn)->text();
    return out;
}

// A write of another part of the program, queued to the database thread.
void queueSql(const QString &sql)
{
    const QByteArray text = sql.toUtf8();
    DbWorker::instance()->post(
        [text] {
            SQLiteDB::DbOperation op;
            SQLiteDB::Statement(op.db(), text.toStdString()).run();
        },
        nullptr, {}, QStringLiteral("a write of the test"));
}

} // namespace

Q_DECLARE_METATYPE(Kind)

class TestNodeNames : public QObject
{
    Q_OBJECT

    SettingsFixture m_fx;

    QString db() const { return m_fx.db->mainPath(); }

    // Nodes 1..count stored on the silent addresses, listed and every row added.
    std::unique_ptr<NodeListWidget> listedNodes(Kind kind, int count)
    {
        if (!storeNodes(db(), kind, 1, count, kSilentAddress))
            return nullptr;
        auto list = makeList(kind);
        return filled(*list) ? std::move(list) : nullptr;
    }

    static void kinds()
    {
        QTest::addColumn<Kind>("kind");
        QTest::newRow("decoders") << Kind::Decoders;
        QTest::newRow("encoders") << Kind::Encoders;
    }

private slots:
    void initTestCase()
    {
        useSourceTexts();
        GlobalData::instance()->setSelectedLocalIp(QStringLiteral("127.0.0.1"));
    }
    void init()
    {
        QVERIFY(m_fx.setUp());
        // No search runs: the rows' own queries go to silent loopback addresses.
        NodeListWidget::setSearchWorkerFactory([] { return new FakeSearchWorker; });
    }
    void cleanup()
    {
        NodeListWidget::setSearchWorkerFactory({});
        QVERIFY(m_fx.tearDown());
    }

    // Every opening asks every node its name; the answers that bring nothing new (the
    // stored name, "N/A", nothing) write nothing, on no thread.
    void sameNameWritesNothing_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("reported"); // %1: the node's number
        for (Kind kind : {Kind::Decoders, Kind::Encoders}) {
            const char *list = kind == Kind::Decoders ? "decoders" : "encoders";
            QTest::addRow("%s, the stored name", list) << kind << "Stored %1";
            QTest::addRow("%s, N/A", list) << kind << "N/A";
            QTest::addRow("%s, nothing", list) << kind << "";
        }
    }
    void sameNameWritesNothing()
    {
        QFETCH(Kind, kind);
        QFETCH(QString, reported);
        auto list = listedNodes(kind, 3);
        QVERIFY(list);
        settleDatabaseWrites();
        QCOMPARE(DbWorker::instance()->backlog(), 0);
        const quint64 guiWork = SQLiteDB::Statement::workOnThisThread();
        const QStringList stored = m_fx.db->mainRows(nameSql(kind));
        for (int n = 1; n <= 3; ++n)
            answer(*list, kind, silentAt(n), reported.contains("%1") ? reported.arg(n) : reported);
        // SQLite leaves a row written over with the same bytes as it was, so a write of
        // the same name shows only as a write queued to the database thread.
        QCOMPARE(DbWorker::instance()->backlog(), 0);
        settleDatabaseWrites();
        QCOMPARE(SQLiteDB::Statement::workOnThisThread(), guiWork);
        QCOMPARE(m_fx.db->mainRows(nameSql(kind)), stored);
    }

    // Changed names answered in one turn of the event loop: shown at once, stored by the
    // database thread in one transaction, none by the GUI thread.
    void changedNamesAreOneTransaction_data() { kinds(); }
    void changedNamesAreOneTransaction()
    {
        QFETCH(Kind, kind);
        constexpr int count = 50;
        auto list = listedNodes(kind, count);
        QVERIFY(list);
        settleDatabaseWrites();
        const quint32 before = changeCounter(db());
        const quint64 guiWork = SQLiteDB::Statement::workOnThisThread();
        QStringList expected;
        for (int n = 1; n <= count; ++n) {
            answer(*list, kind, silentAt(n), QStringLiteral("Node %1").arg(n));
            expected << QStringLiteral("Node %1").arg(n);
        }
        QCOMPARE(SQLiteDB::Statement::workOnThisThread(), guiWork);
        QCOMPARE(names(list->table()), expected);
        settleDatabaseWrites();
        QCOMPARE(m_fx.db->mainRows(nameSql(kind)), expected);
        QCOMPARE(changeCounter(db()), before + 1);
        // Answered again with the same names: nothing more.
        for (int n = 1; n <= count; ++n)
            answer(*list, kind, silentAt(n), QStringLiteral("Node %1").arg(n));
        QCOMPARE(DbWorker::instance()->backlog(), 0);
    }

    // A stored name lands between the writes queued before it and those after it.
    void namesInOrderWithWrites_data() { kinds(); }
    void namesInOrderWithWrites()
    {
        QFETCH(Kind, kind);
        auto list = listedNodes(kind, 1);
        QVERIFY(list);
        const QString table = kind == Kind::Decoders ? "dp_output_id" : "dp_source";
        // Before: another name; after: the name copied where the test can see what it was.
        queueSql(QStringLiteral("UPDATE %1 SET name = 'Queued'").arg(table));
        answer(*list, kind, silentAt(1), QStringLiteral("Reported"));
        queueSql(kind == Kind::Decoders ? QStringLiteral("UPDATE dp_output_id SET version = name")
                                        : QStringLiteral("UPDATE dp_input_id SET name = (SELECT name FROM dp_source)"));
        settleDatabaseWrites();
        QCOMPARE(m_fx.db->mainRows(nameSql(kind)), QStringList{"Reported"});
        QCOMPARE(m_fx.db->mainRows(kind == Kind::Decoders ? QStringLiteral("SELECT version FROM dp_output_id")
                                                          : QStringLiteral("SELECT name FROM dp_input_id")),
                 QStringList{"Reported"});
    }

    // With 4,096 rows listed, 4,096 answers find their rows without a scan each: the
    // rows are looked at once (the index is built once), and each answer reaches its row.
    void rowByAddressAtThousands_data() { kinds(); }
    void rowByAddressAtThousands()
    {
        QFETCH(Kind, kind);
        constexpr int count = 4096;
        auto list = listedNodes(kind, count);
        QVERIFY(list);
        QCOMPARE(list->table()->rowCount(), count);
        const std::uint64_t before = TableRowIndex::rowsIndexed();
        for (int n = count; n >= 1; --n)
            answer(*list, kind, silentAt(n), QStringLiteral("Node %1").arg(n));
        const std::uint64_t looked = TableRowIndex::rowsIndexed() - before;
        QVERIFY2(looked <= std::uint64_t(count), qPrintable(QString::number(looked)));
        const QStringList shown = names(list->table());
        QCOMPARE(shown.first(), QStringLiteral("Node 1"));
        QCOMPARE(shown.last(), QStringLiteral("Node %1").arg(count));
        settleDatabaseWrites();
        QCOMPARE(m_fx.db->mainRows(QStringLiteral("SELECT count(*) FROM %1 WHERE name LIKE 'Node %'")
                                       .arg(kind == Kind::Decoders ? "dp_output_id" : "dp_source")),
                 QStringList{QString::number(count)});
    }

    // The version tables store a reported name as the lists do: once, when it changed.
    void versionTablesStoreChangedNamesOnly()
    {
        QVERIFY(storeNodes(db(), Kind::Decoders, 1, 2, kSilentAddress));
        QVERIFY(storeNodes(db(), Kind::Encoders, 3, 4, kSilentAddress));
        VersionWidget versions;
        QTRY_VERIFY_WITH_TIMEOUT(!versions.decoderVersions()->reading() && !versions.encoderVersions()->reading(),
                                 kHangGuardMs);
        QTRY_COMPARE_WITH_TIMEOUT(versions.encoderVersions()->table()->rowCount(), 2, kHangGuardMs);
        settleDatabaseWrites();
        const quint32 before = changeCounter(db());
        const quint64 guiWork = SQLiteDB::Statement::workOnThisThread();
        QCOMPARE(DbWorker::instance()->backlog(), 0);
        const UserDefInfo same = FakeSearchWorker::userInfo("Stored 1");
        versions.decoderVersions()->onGetUserInfo(silentAt(1), QString(), same);
        versions.encoderVersions()->onGetUserInfo(silentAt(3), QString(), FakeSearchWorker::userInfo("Stored 3"));
        QCOMPARE(DbWorker::instance()->backlog(), 0);
        versions.decoderVersions()->onGetUserInfo(silentAt(2), QString(), FakeSearchWorker::userInfo("Lobby"));
        versions.encoderVersions()->onGetUserInfo(silentAt(4), QString(), FakeSearchWorker::userInfo("Desk"));
        QCOMPARE(SQLiteDB::Statement::workOnThisThread(), guiWork);
        settleDatabaseWrites();
        QCOMPARE(changeCounter(db()), before + 1);
        QCOMPARE(m_fx.db->mainRows("SELECT name FROM dp_output_id ORDER BY id"), (QStringList{"Stored 1", "Lobby"}));
        QCOMPARE(m_fx.db->mainRows("SELECT name FROM dp_source ORDER BY dev_id"), (QStringList{"Stored 3", "Desk"}));
    }

    // The settings window opened with many nodes on loopback answering their names by the
    // real query thread: both lists show every node's name and the file holds the changed
    // ones, while the GUI never waits much longer than it does idle.
    void manyNodesAnswerWhileTheGuiAnswers()
    {
        constexpr int perKind = 100;
        QVERIFY(storeNodes(db(), Kind::Decoders, 1, perKind, QStringLiteral("'127.0.189.' || ?1")));
        QVERIFY(storeNodes(db(), Kind::Encoders, perKind + 1, 2 * perKind, QStringLiteral("'127.0.189.' || ?1")));
        std::vector<std::unique_ptr<FakeNode>> nodes;
        QStringList decoderNames, encoderNames;
        for (int n = 1; n <= 2 * perKind; ++n) {
            FakeNodeInfo info;
            info.id = n;
            info.devType = n <= perKind ? 2 : 1;
            info.devModel = n <= perKind ? 51 : 53;
            // Every other node reports the name it is stored under.
            info.userName = n % 2 ? QStringLiteral("Stored %1").arg(n) : QStringLiteral("Node %1").arg(n);
            (n <= perKind ? decoderNames : encoderNames) << info.userName;
            nodes.push_back(std::make_unique<FakeNode>(fakeAt(n), info));
            QVERIFY(nodes.back()->listenBinary());
        }
        const qint64 baseline = GuiProbe::idleBaselineMs(nullptr, 500);

        QWidget top;
        top.resize(1280, 720);
        QElapsedTimer work;
        work.start();
        auto *settings = new SettingLayout(&top);
        settings->setGeometry(top.rect());
        top.show();
        GuiProbe probe;
        probe.start();
        QTRY_VERIFY_WITH_TIMEOUT(names(settings->decoderList()->table()) == decoderNames
                                     && names(settings->encoderList()->table()) == encoderNames,
                                 kHangGuardMs);
        const qint64 workMs = work.elapsed();
        probe.stop();
        settleDatabaseWrites();
        QCOMPARE(m_fx.db->mainRows(nameSql(Kind::Decoders)), decoderNames);
        QCOMPARE(m_fx.db->mainRows(nameSql(Kind::Encoders)), encoderNames);
        // A wait the code may cost: one slice of the rows added, beside what the machine
        // costs an idle loop in this run.
        const qint64 bound = 4 * baseline + 2 * RowFeed::kSliceMs;
        QVERIFY2(probe.longestBeyondStallsMs() <= bound,
                 qPrintable(QStringLiteral("longest GUI wait %1 ms (stalls %2 ms), bound %3 ms, idle %4 ms, lists "
                                           "complete after %5 ms")
                                .arg(probe.maxLatencyMs())
                                .arg(probe.stalledMs())
                                .arg(bound)
                                .arg(baseline)
                                .arg(workMs)));
        qInfo("lists complete after %lld ms; longest GUI wait %lld ms, idle %lld ms", workMs, probe.maxLatencyMs(),
              baseline);
    }
};

VELSTRO_ISOLATED_TEST_MAIN(TestNodeNames, QApplication)
#include "tst_nodenames.moc"
