// The settings window's lists while the database file keeps this PC waiting (another
// program reading it, another program writing it, a full disk), with one of this PC's
// writes queued behind it: the encoder list, a refresh, the version tables, the reboot
// page's node list and the names nodes report keep what they show (or show nothing yet),
// fill with the file's rows once it is free, and never take an address for a name or a
// stored node for a new one. Stored nodes lie on 127.0.191.x, where nothing answers.
#include "core/globaldata.h"
#include "core/uidata.h"
#include "db/dboperation.h"
#include "db/dbworker.h"
#include "settings/moresettingform.h"
#include "settings/rxwidget.h"
#include "settings/settinglayout.h"
#include "settings/systemsettingform.h"
#include "settings/txwidget.h"
#include "settings/versionwidget.h"
#include "widgets/statebanner.h"

#include "dbtestutil.h"
#include "dialogprompt.h"
#include "fakenode.h"
#include "fakesearchworker.h"
#include "filehold.h"
#include "hangguard.h"
#include "settingsfixture.h"
#include "smallfs.h"
#include "testenv.h"

#include <QApplication>
#include <QCheckBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

#include <memory>

namespace {

enum class Kind { Decoders, Encoders };

QString at(int host)
{
    return FakeNode::address(FakeNodeBlock::SettingsHeld, host);
}

// "id|ip|name" of each row of a node list or version table (their ID, IP and name
// columns).
QStringList rowsOf(const QTableWidget *table, int idColumn)
{
    QStringList out;
    for (int row = 0; row < table->rowCount(); ++row)
        out << table->item(row, idColumn)->text() + '|' + table->item(row, idColumn + 1)->text() + '|'
                   + table->item(row, idColumn + 2)->text();
    return out;
}

QStringList listRows(const NodeListWidget &list)
{
    return rowsOf(list.table(), NodeListWidget::IdColumn);
}

QStringList versionRows(const QTableWidget *table)
{
    return rowsOf(table, 1);
}

// "name|ip" of each row of a maintenance page's check list.
QStringList checkRows(const QListWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->itemWidget(list->item(i))->findChildren<QLabel *>().value(0)->text() + '|'
                   + list->item(i)->data(Qt::UserRole).toString();
    return out;
}

StateBanner *bannerOf(const QWidget &window)
{
    return window.findChild<StateBanner *>(QStringLiteral("stateBanner"), Qt::FindDirectChildrenOnly);
}

// Lets the GUI thread turn for a while with the file held: what a view would show if it
// took a read that could not be made for "no rows".
void turnWhileHeld()
{
    QTest::qWait(400);
}

} // namespace

Q_DECLARE_METATYPE(Kind)

class TestSettingsHeld : public QObject
{
    Q_OBJECT

    HeldFileFixture m_held;
    std::unique_ptr<TestEnv> m_env;
    DialogPrompt m_prompt;
    QPointer<FakeSearchWorker> m_worker;

    // The stored decoders and encoders as each view lists them.
    const QStringList m_decoders{"21|" + at(21) + "|dec21", "22|" + at(22) + "|dec22"};
    const QStringList m_encoders{"31|" + at(31) + "|enc31", "32|" + at(32) + "|enc32"};

    // Takes the hold and queues one of this PC's writes (more bytes than a full disk
    // leaves), and returns once the database thread says the file keeps it waiting.
    void holdWithAWriteWaiting(FileHold &hold, FileHoldKind kind)
    {
        QVERIFY(hold.start());
        const auto runs = queueOneWrite([] {
            SQLiteDB::DbOperation op;
            SQLiteDB::Statement(op.db(), "INSERT INTO dp_node_cmd (ip, on_cmd) VALUES ('waiting', "
                                         "hex(randomblob(200000)))")
                .run();
        });
        QVERIFY(waitUntilHeld(kind, *runs, kHangGuardMs));
    }

    void writeWasStored() const
    {
        QCOMPARE(m_held.mainRows("SELECT count(*) FROM dp_node_cmd WHERE ip = 'waiting'"), QStringList{"1"});
    }

    // No stored node is named by its address.
    void noAddressIsAName() const
    {
        QCOMPARE(m_held.mainRows("SELECT count(*) FROM dp_source WHERE name = ip"), QStringList{"0"});
        QCOMPARE(m_held.mainRows("SELECT count(*) FROM dp_output_id WHERE name = ip"), QStringList{"0"});
        QCOMPARE(m_held.mainRows("SELECT count(*) FROM dp_input_id WHERE name = ip"), QStringList{"0"});
    }

    static bool skipWithout(FileHoldKind kind)
    {
        return !HeldFileFixture::canMake(kind);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_held.setUp());
        m_env = std::make_unique<TestEnv>();
        QVERIFY(m_env->isValid());
        useSourceTexts();
        UIData::instance();
        GlobalData::instance()->setSelectedLocalIp(QStringLiteral("127.0.0.1"));
        Prompt::install(&m_prompt);
    }
    void cleanupTestCase()
    {
        Prompt::install(nullptr);
        m_held.tearDown();
        m_env.reset();
    }
    void init()
    {
        QVERIFY(m_held.freshDb());
        const QString db = m_held.mainPath();
        QCOMPARE(TempDb::exec(db, "INSERT INTO dp_user (id, name, pwd) VALUES (0, 'admin', '')"), 0);
        for (int host : {21, 22})
            QCOMPARE(TempDb::exec(db, QStringLiteral("INSERT INTO dp_output_id (id, ip, name, dev_type, dev_model, "
                                                     "sort) VALUES (%1, '%2', 'dec%1', 2, 51, %1)")
                                          .arg(host)
                                          .arg(at(host))),
                     0);
        for (int host : {31, 32}) {
            QCOMPARE(TempDb::exec(db, QStringLiteral("INSERT INTO dp_source (id, dev_id, name, type, ip, sort) "
                                                     "VALUES ('src-%1', %1, 'enc%1', 1, '%2', %1)")
                                          .arg(host)
                                          .arg(at(host))),
                     0);
            QCOMPARE(TempDb::exec(db, QStringLiteral("INSERT INTO dp_user_source (user_id, source_id) "
                                                     "VALUES (0, 'src-%1')")
                                          .arg(host)),
                     0);
            QCOMPARE(TempDb::exec(db, QStringLiteral("INSERT INTO dp_input_id (id, ip, name, dev_type, dev_model) "
                                                     "VALUES (%1, '%2', 'enc%1', 1, 53)")
                                          .arg(host)
                                          .arg(at(host))),
                     0);
        }
        NodeListWidget::setSearchWorkerFactory([this] {
            m_worker = new FakeSearchWorker;
            return m_worker.data();
        });
        m_prompt.shown.clear();
        m_prompt.answers.clear();
        m_prompt.look = {};
        SettingsFixture::clearChangeFlags();
    }
    void cleanup()
    {
        NodeListWidget::setSearchWorkerFactory({});
        SettingsFixture::clearChangeFlags();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_held.dropDb();
    }

    // The encoder list read again during the hold keeps its rows; one opened during the
    // hold (in the settings window, whose banner says the file keeps it waiting) shows
    // none yet. Both fill once the file is free, and the rename dialog then starts with
    // the stored name, which an OK keeps.
    void encoderList_data() { addFileHoldRows("encoder list"); }
    void encoderList()
    {
        QFETCH(FileHoldKind, hold);
        if (skipWithout(hold))
            QSKIP(SmallFileSystem::skipReason());
        TXWidget shown;
        QTRY_VERIFY_WITH_TIMEOUT(!shown.listReading() && !shown.rowsComing(), kHangGuardMs);
        QCOMPARE(listRows(shown), m_encoders);
        std::unique_ptr<SettingLayout> settings;
        {
            auto file = m_held.hold(hold);
            holdWithAWriteWaiting(*file, hold);
            shown.loadSources();
            settings = std::make_unique<SettingLayout>();
            settings->resize(1200, 800);
            settings->show();
            turnWhileHeld();
            QCOMPARE(listRows(shown), m_encoders);
            QVERIFY(shown.listReading());
            QCOMPARE(settings->encoderList()->table()->rowCount(), 0);
            QVERIFY(settings->encoderList()->listReading());
            QVERIFY(bannerOf(*settings) && bannerOf(*settings)->isVisible());
        }
        TXWidget *opened = settings->encoderList();
        QTRY_VERIFY_WITH_TIMEOUT(!opened->listReading() && !shown.listReading(), kHangGuardMs);
        QTRY_COMPARE_WITH_TIMEOUT(listRows(*opened), m_encoders, kHangGuardMs);
        QCOMPARE(listRows(shown), m_encoders);
        writeWasStored();

        QString initial;
        m_prompt.look = [&initial](QDialog *dialog) {
            if (auto *input = qobject_cast<QInputDialog *>(dialog))
                initial = input->textValue();
        };
        m_prompt.answers = {DialogPrompt::Answer{}};
        opened->table()->cellWidget(0, NodeListWidget::ButtonColumn)->findChild<QPushButton *>("editButton")->click();
        QTRY_COMPARE_WITH_TIMEOUT(initial, QStringLiteral("enc31"), kHangGuardMs);
        settleDatabaseWrites();
        QCOMPARE(m_held.mainRows("SELECT name FROM dp_source ORDER BY dev_id"), (QStringList{"enc31", "enc32"}));
        noAddressIsAName();
        settings.reset();
    }

    // A refresh pressed during the hold in a list opened during it starts its search
    // only once the list is read: the stored nodes that answer are known, not new rows
    // named by their addresses, and the search end stores nothing new.
    void refresh_data()
    {
        QTest::addColumn<FileHoldKind>("hold");
        QTest::addColumn<Kind>("kind");
        for (Kind kind : {Kind::Decoders, Kind::Encoders}) {
            const char *list = kind == Kind::Decoders ? "decoders" : "encoders";
            QTest::addRow("%s, reader's hold", list) << FileHoldKind::Reader << kind;
            QTest::addRow("%s, writer's hold", list) << FileHoldKind::Writer << kind;
            QTest::addRow("%s, full disk", list) << FileHoldKind::DiskFull << kind;
        }
    }
    void refresh()
    {
        QFETCH(FileHoldKind, hold);
        QFETCH(Kind, kind);
        if (skipWithout(hold))
            QSKIP(SmallFileSystem::skipReason());
        const bool decoders = kind == Kind::Decoders;
        // The stored nodes answer as soon as the search runs, without a name of their own:
        // a node taken for a new one would be named by its address.
        bool answered = false;
        const auto answerOnceSearching = [&] {
            if (answered || m_worker->callsNamed("startSearch").isEmpty())
                return;
            answered = true;
            for (int host : decoders ? QList<int>{21, 22} : QList<int>{31, 32}) {
                m_worker->reply(FakeSearchWorker::node(at(host), QStringLiteral("02:00:00:00:00:%1").arg(host),
                                                       decoders ? 2 : 1, decoders ? 51 : 53, host));
                m_worker->name(at(host), QStringLiteral("02:00:00:00:00:01"), QStringLiteral("N/A"));
            }
        };
        std::unique_ptr<NodeListWidget> list;
        {
            auto file = m_held.hold(hold);
            holdWithAWriteWaiting(*file, hold);
            list.reset(decoders ? static_cast<NodeListWidget *>(new RXWidget) : new TXWidget);
            QVERIFY(m_worker);
            list->refreshButton()->click();
            turnWhileHeld();
            QCOMPARE(list->table()->rowCount(), 0);
            answerOnceSearching();
        }
        QTRY_COMPARE_WITH_TIMEOUT(m_worker->callsNamed("startSearch"), QStringList{"startSearch(3)"}, kHangGuardMs);
        answerOnceSearching();
        QCoreApplication::processEvents();
        // One row each, as stored (an encoder row shows what its node reports).
        QStringList keys;
        for (const QString &row : listRows(*list))
            keys << row.section('|', 0, 1);
        QCOMPARE(keys, decoders ? (QStringList{"21|" + at(21), "22|" + at(22)})
                                : (QStringList{"31|" + at(31), "32|" + at(32)}));
        QCOMPARE(decoders ? static_cast<RXWidget &>(*list).searchList().size()
                          : static_cast<TXWidget &>(*list).searchList().size(),
                 0);
        m_worker->finish();
        QCoreApplication::processEvents();
        settleDatabaseWrites();
        QCOMPARE(m_held.mainRows("SELECT count(*) FROM dp_output_id"), QStringList{"2"});
        QCOMPARE(m_held.mainRows("SELECT count(*) FROM dp_source"), QStringList{"2"});
        QCOMPARE(m_held.mainRows("SELECT count(*) FROM dp_input_id"), QStringList{"2"});
        writeWasStored();
        noAddressIsAName();
    }

    // The version tables read again during the hold keep their rows; a software tab
    // built during it shows none yet; all fill once the file is free.
    void versionLists_data() { addFileHoldRows("version lists"); }
    void versionLists()
    {
        QFETCH(FileHoldKind, hold);
        if (skipWithout(hold))
            QSKIP(SmallFileSystem::skipReason());
        VersionWidget shown;
        QTRY_VERIFY_WITH_TIMEOUT(!shown.decoderVersions()->reading() && !shown.encoderVersions()->reading(),
                                 kHangGuardMs);
        QTRY_COMPARE_WITH_TIMEOUT(versionRows(shown.encoderVersions()->table()), m_encoders, kHangGuardMs);
        QCOMPARE(versionRows(shown.decoderVersions()->table()), m_decoders);
        std::unique_ptr<VersionWidget> opened;
        {
            auto file = m_held.hold(hold);
            holdWithAWriteWaiting(*file, hold);
            UIData::instance()->setSourcesChanged(true);
            UIData::instance()->setWallsChanged(true);
            shown.refresh();
            opened = std::make_unique<VersionWidget>();
            turnWhileHeld();
            QCOMPARE(versionRows(shown.encoderVersions()->table()), m_encoders);
            QCOMPARE(versionRows(shown.decoderVersions()->table()), m_decoders);
            QVERIFY(shown.decoderVersions()->reading() && shown.encoderVersions()->reading());
            QCOMPARE(opened->decoderVersions()->table()->rowCount(), 0);
            QCOMPARE(opened->encoderVersions()->table()->rowCount(), 0);
        }
        for (VersionWidget *versions : {&shown, opened.get()}) {
            QTRY_COMPARE_WITH_TIMEOUT(versionRows(versions->encoderVersions()->table()), m_encoders, kHangGuardMs);
            QTRY_COMPARE_WITH_TIMEOUT(versionRows(versions->decoderVersions()->table()), m_decoders, kHangGuardMs);
        }
        writeWasStored();
    }

    // The reboot page opened during the hold lists every stored decoder and encoder once
    // the file is free, without being opened again.
    void rebootList_data() { addFileHoldRows("reboot list"); }
    void rebootList()
    {
        QFETCH(FileHoldKind, hold);
        if (skipWithout(hold))
            QSKIP(SmallFileSystem::skipReason());
        MoreSettingForm form;
        form.resize(800, 600);
        NodeSubPage *page = nullptr;
        {
            auto file = m_held.hold(hold);
            holdWithAWriteWaiting(*file, hold);
            form.onRebootNode();
            page = qobject_cast<NodeSubPage *>(form.subPage(MoreSettingForm::Reboot));
            QVERIFY(page);
            turnWhileHeld();
            QCOMPARE(page->checkList()->count(), 0);
            QVERIFY(page->listReading());
        }
        QTRY_COMPARE_WITH_TIMEOUT(checkRows(page->checkList()),
                                  (QStringList{"dec21|" + at(21), "dec22|" + at(22), "enc31|" + at(31),
                                               "enc32|" + at(32)}),
                                  kHangGuardMs);
        writeWasStored();
    }

    // The system settings page shown again during the hold keeps the values it shows and
    // lets nothing be saved; one opened during it shows its values once the file is free,
    // never the defaults in their place.
    void systemSettings_data() { addFileHoldRows("system settings"); }
    void systemSettings()
    {
        QFETCH(FileHoldKind, hold);
        if (skipWithout(hold))
            QSKIP(SmallFileSystem::skipReason());
        QCOMPARE(TempDb::exec(m_held.mainPath(), "INSERT INTO dp_sys_config (name, \"key\", value) VALUES "
                                                 "('sys_setting', 'web_url', 'http://stored.example/')"),
                 0);
        const auto webAddress = [](const SystemSettingForm &form) {
            return form.findChild<QLineEdit *>(QStringLiteral("webAddress"))->text();
        };
        const auto saveEnabled = [](const SystemSettingForm &form) {
            return form.findChild<QPushButton *>(QStringLiteral("pushButton"))->isEnabled();
        };
        SystemSettingForm shown;
        shown.show();
        QTRY_VERIFY_WITH_TIMEOUT(!shown.reading(), kHangGuardMs);
        QCOMPARE(webAddress(shown), QStringLiteral("http://stored.example/"));
        std::unique_ptr<SystemSettingForm> opened;
        {
            auto file = m_held.hold(hold);
            holdWithAWriteWaiting(*file, hold);
            shown.hide();
            shown.show();
            opened = std::make_unique<SystemSettingForm>();
            opened->show();
            turnWhileHeld();
            QCOMPARE(webAddress(shown), QStringLiteral("http://stored.example/"));
            QVERIFY(!saveEnabled(shown));
            QVERIFY(!saveEnabled(*opened));
            QCOMPARE(webAddress(*opened), QString());
        }
        for (SystemSettingForm *form : {&shown, opened.get()}) {
            QTRY_VERIFY_WITH_TIMEOUT(!form->reading(), kHangGuardMs);
            QCOMPARE(webAddress(*form), QStringLiteral("http://stored.example/"));
            QVERIFY(saveEnabled(*form));
        }
        writeWasStored();
    }

    // Names the nodes report during the hold show at once; the file takes them once it is
    // free, after the write that waited, and the GUI thread never touches it for them.
    void reportedNames_data() { refresh_data(); }
    void reportedNames()
    {
        QFETCH(FileHoldKind, hold);
        QFETCH(Kind, kind);
        if (skipWithout(hold))
            QSKIP(SmallFileSystem::skipReason());
        const bool decoders = kind == Kind::Decoders;
        std::unique_ptr<NodeListWidget> list(decoders ? static_cast<NodeListWidget *>(new RXWidget)
                                                      : static_cast<NodeListWidget *>(new TXWidget));
        QTRY_VERIFY_WITH_TIMEOUT(!list->listReading() && !list->rowsComing(), kHangGuardMs);
        const QList<int> hosts = decoders ? QList<int>{21, 22} : QList<int>{31, 32};
        const QString names = decoders ? "SELECT name FROM dp_output_id ORDER BY id"
                                       : "SELECT name FROM dp_source ORDER BY dev_id";
        {
            auto file = m_held.hold(hold);
            holdWithAWriteWaiting(*file, hold);
            const quint64 guiWork = SQLiteDB::Statement::workOnThisThread();
            for (int host : hosts) {
                const UserDefInfo info = FakeSearchWorker::userInfo(QStringLiteral("Node %1").arg(host));
                if (decoders)
                    static_cast<RXWidget &>(*list).onGetUserInfo(at(host), QString(), info);
                else
                    static_cast<TXWidget &>(*list).onGetUserInfo(at(host), QString(), info);
            }
            // The GUI thread touched no file for them.
            QCOMPARE(SQLiteDB::Statement::workOnThisThread(), guiWork);
            QCOMPARE(list->table()->item(0, NodeListWidget::NameColumn)->text(), QStringLiteral("Node %1").arg(hosts[0]));
            turnWhileHeld();
        }
        settleDatabaseWrites();
        QCOMPARE(m_held.mainRows(names), (QStringList{QStringLiteral("Node %1").arg(hosts[0]),
                                                      QStringLiteral("Node %1").arg(hosts[1])}));
        writeWasStored();
    }
};

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const int rerun = SmallFileSystem::rerunInMountNamespace();
    if (rerun >= 0)
        return rerun;
    TestSettingsHeld test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_settingsheld.moc"
