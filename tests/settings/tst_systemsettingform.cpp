// The software page of the settings pop-up: loading and saving the system settings, the
// database push and fetch against fake management nodes on 127.0.88.x (ports 6100 and
// 6102), the replay, and restore data on real database files.
#include "core/globaldata.h"
#include "core/uidata.h"
#include "net/setnodewalldatathread.h"
#include "net/synctcpjsondataproc.h"
#include "net/synctcpjsondataprocmanager.h"
#include "scenes/pollmanager.h"
#include "settings/systemsettingform.h"
#include "widgets/progressdialog.h"

#include "dbtestutil.h"
#include "hangguard.h"
#include "dialogprompt.h"
#include "fakemanagementnode.h"
#include "fakenode.h"
#include "netns.h"
#include "syncpeers.h"
#include "testenv.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

#include <cstring>
#include <memory>

namespace {

// The host number picks an address in the block set aside for this test, so a fake node and the
// text typed into the form can name the same machine, as with at(10) in the push tests.
QString at(int host)
{
    return FakeNode::address(FakeNodeBlock::SystemSettings, host);
}

// A file that cannot be opened gives the same empty array as an empty file, so a caller that needs
// the difference has to check the path itself.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The recorded prompts have the form title, bar, text. Expected messages have to be written the
// same way to match an entry of the shown list.
const QString kSaved = QStringLiteral("提示|保存成功");

} // namespace

// The form's settings read by the database thread and shown.
bool settingsRead(const SystemSettingForm &form)
{
    // False means the wait ran out. Call it after show() and before touching a control, because
    // the loaded values are put into the same controls and a late load would overwrite what the
    // test entered.
    return QTest::qWaitFor([&form] { return !form.reading(); }, kHangGuardMs);
}

// The slots share process-wide singletons (UIData, PollManager and the sync manager), so a test
// may not rely on what an earlier one left behind. init() and cleanup() give each data row its own
// environment and database and put the shared state back.
class TestSystemSettingForm : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestEnv> m_env;
    // Declared after the environment, so it is also destroyed before it, the same order that
    // cleanup() follows.
    std::unique_ptr<FreshDb> m_db;
    // Takes the place of the dialogs for the whole run: shown collects the messages in order, and
    // reply is the answer given to a question.
    DialogPrompt m_prompt;

    // A missing widget gives a warning with its name and then null. The callers use the result
    // directly, so after renaming a widget in the form the last warning tells which name to update
    // here.
    template<typename T>
    static T *child(QWidget *form, const char *name)
    {
        T *w = form->findChild<T *>(name);
        if (!w)
            qWarning("no child %s", name);
        return w;
    }

    QString setting(const QString &group, const QString &key) const
    {
        const QStringList rows = m_db->mainRows(
            QStringLiteral("SELECT value FROM dp_sys_config WHERE name = '%1' AND \"key\" = '%2'").arg(group, key));
        return rows.isEmpty() ? QStringLiteral("<none>") : rows.first();
    }

    // Clicks the button from the event loop (the action may run the busy indicator
    // modally) and waits until the message arrives; a watchdog ends the indicator if no
    // result comes.
    bool clickAndWaitFor(QPushButton *button, const QString &message, int timeoutMs = 20000)
    {
        QTimer::singleShot(0, button, &QPushButton::click);
        QTimer watchdog;
        watchdog.setSingleShot(true);
        // window() climbs from the button to its top-level widget, which is the form because the
        // tests create it without a parent. For a button in another kind of window the cast gives
        // null and the watchdog does nothing.
        SystemSettingForm *page = qobject_cast<SystemSettingForm *>(button->window());
        connect(&watchdog, &QTimer::timeout, this, [page] {
            if (page && page->busyIndicator()->isVisible())
                page->setLoadingStatus(false);
        });
        // While the indicator runs its loop inside the click, the wait below cannot return even
        // when its time is up. The watchdog therefore fires later than the wait: with the default,
        // an ordinary wait gives up at 20 s, and only a click still stuck in the indicator reaches
        // 25 s and is released. On a normal return the local timer goes away unfired.
        watchdog.start(timeoutMs + 5000);
        // Looks for the message anywhere in the list, so one left from an earlier click would end
        // the wait at once. Clear the list before clicking a second time for the same text.
        return QTest::qWaitFor([&] { return m_prompt.shown.contains(message); }, timeoutMs);
    }

private slots:
    // The tests compare prompts and captions with Chinese literals, so the language is fixed and
    // an installed translator is taken out before a form is built.
    void initTestCase()
    {
        UIData::instance()->setLanguage(0);
        if (QTranslator *t = UIData::instance()->getTranslator())
            QCoreApplication::removeTranslator(t);
        SyncLinkTiming timing;
        // Ten minutes is far longer than a test, so keep-alive traffic stays out of the exchanges
        // with the fake nodes.
        timing.keepAliveMs = 600000;
        timing.reconnectPauseMs = 200;
        // fetchResultWithoutReload waits 3500 ms to outlast this limit. Raise that wait too if
        // this value grows.
        timing.fileWaitMs = 3000;
        SyncTcpJsonDataProcManager::instance()->setTiming(timing);
        Prompt::install(&m_prompt);
    }

    // The installed pointer refers to a member of this object, so it is withdrawn before the
    // object is destroyed.
    void cleanupTestCase() { Prompt::install(nullptr); }

    void init()
    {
        m_env = std::make_unique<TestEnv>();
        QVERIFY(m_env->isValid());
        m_db = std::make_unique<FreshDb>();
        QVERIFY(m_db->files.isValid());
        // Has to come after the new database is in place: UIData outlives the tests, and this
        // replaces the values the previous one left in memory.
        UIData::instance()->reloadSettings();
        UIData::instance()->setManagerIp(QString());
        m_prompt.shown.clear();
        // Questions are answered with Yes unless a test changes this, so a click on push or fetch
        // goes ahead by default.
        m_prompt.reply = QMessageBox::Yes;
    }

    // The order matters: the sync peers and the wall plans are ended while the database still
    // exists, then pending deletions are carried out, and only when the database mutex is free are
    // the files and the environment dropped.
    void cleanup()
    {
        QVERIFY(endAllSyncPeers());
        PollManager::instance()->resetForTest();
        // Objects given to deleteLater() can still be waiting when a test function returns.
        // Sending these events here destroys them before the database goes.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(dbMutexFree());
        m_db.reset();
        m_env.reset();
    }

    // --- loading ---

    void loadsStoredRowsAndDefaults_data()
    {
        QTest::addColumn<QString>("rows"); // "key=value;..." of the sys_setting group
        QTest::addColumn<QString>("shown"); // font, live, interval, preview, src, win, scene, vlan, search, call, web
        // The eleven values are joined with commas. Without rows the web address is empty, which
        // is why the expected text ends in a comma.
        QTest::newRow("no rows: defaults") << "" << "12,16,24,32,1,1,1,0,searchModeButton,sceneCallModeButton,";
        // The suffixes 0, 1 and 2 of max_window_video_num belong to spinBox, spinBox_2 and
        // spinBox_3, so 9, 8 and 7 appear in that order after the font size.
        QTest::newRow("stored values") << "system_fontsize=16;max_window_video_num_0=9;max_window_video_num_1=8;"
                                          "max_window_video_num_2=7;source_preview_val=0;window_preview_val=1;"
                                          "scene_preview_val=0;vlan_mode=1;search_mode=2;scene_call_mode=1;"
                                          "web_url=http://x/"
                                       << "16,9,8,7,0,1,0,1,searchModeButton_2,sceneCallModeButton_2,http://x/";
        // Each number moves to the nearest limit of its field: font size 3 becomes 8, 5000 becomes
        // 1024 and 120 becomes 99. The second count has no row and keeps its default of 24. A
        // search mode of 7 is neither 0 nor 2, and the third button is checked.
        QTest::newRow("out of range clamps, other search mode")
            << "max_window_video_num_2=120;max_window_video_num_0=5000;search_mode=7;system_fontsize=3"
            << "8,1024,24,99,1,1,1,0,searchModeButton_3,sceneCallModeButton,";
    }
    void loadsStoredRowsAndDefaults()
    {
        QFETCH(QString, rows);
        QFETCH(QString, shown);
        // Built before the rows are inserted, so the expected values can only appear if the form
        // reads the table when it is shown and not just in its constructor.
        SystemSettingForm form;
        for (const QString &kv : rows.split(';', Qt::SkipEmptyParts)) {
            // The text is cut at each equals sign and only the first two parts are used, so a
            // value in the data rows must not contain one. Semicolons separate the rows and are
            // ruled out for the same reason.
            const QStringList p = kv.split('=');
            QCOMPARE(m_db->mainExec(QStringLiteral("INSERT INTO dp_sys_config VALUES ('sys_setting', '%1', '%2')")
                                        .arg(p[0], p[1])),
                     0);
        }
        // Every showing reloads the rows.
        form.show();
        QVERIFY(settingsRead(form));
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Gives the name of the first checked button in the list, or "?" when none is checked, so
        // an empty radio group shows up as a mismatch.
        const auto checked = [&](std::initializer_list<const char *> names) {
            for (const char *n : names)
                if (child<QRadioButton>(&form, n)->isChecked())
                    return QString(n);
            return QString("?");
        };
        // The order must follow the shown column of the data function. The check boxes come out as
        // 1 or 0, because the bool is converted to an int.
        const QStringList got = {
            QString::number(child<QSpinBox>(&form, "fontsizeSpinBox")->value()),
            QString::number(child<QSpinBox>(&form, "spinBox")->value()),
            QString::number(child<QSpinBox>(&form, "spinBox_2")->value()),
            QString::number(child<QSpinBox>(&form, "spinBox_3")->value()),
            QString::number(child<QCheckBox>(&form, "sourceCheckBox")->isChecked()),
            QString::number(child<QCheckBox>(&form, "windowCheckBox")->isChecked()),
            QString::number(child<QCheckBox>(&form, "sceneCheckBox")->isChecked()),
            QString::number(child<QComboBox>(&form, "comboBox_3")->currentIndex()),
            checked({"searchModeButton", "searchModeButton_2", "searchModeButton_3"}),
            checked({"sceneCallModeButton", "sceneCallModeButton_2"}),
            child<QLineEdit>(&form, "webAddress")->text()};
        QCOMPARE(got.join(','), shown);
    }

    // A value the field cannot show is saved back as the field shows it.
    void clampedValueSavesBackAsShown()
    {
        QCOMPARE(m_db->mainExec("INSERT INTO dp_sys_config VALUES ('sys_setting', 'max_window_video_num_2', '120')"), 0);
        SystemSettingForm form;
        form.show();
        QVERIFY(settingsRead(form));
        QCOMPARE(child<QSpinBox>(&form, "spinBox_3")->value(), 99);
        QVERIFY(clickAndWaitFor(child<QPushButton>(&form, "pushButton"), kSaved));
        QCOMPARE(setting("sys_setting", "max_window_video_num_2"), QString("99"));
        // The saved number has to reach both places: the table row and the copy in UIData, whose
        // index 2 matches the suffix of the key.
        QCOMPARE(UIData::instance()->getMaxWindowVideoNum(2), 99);
    }

    // isVisible() is true only when the ancestors are visible as well, so the form is shown and
    // loaded first. Otherwise the hidden half of the test would pass without proving anything.
    void hiddenRowsStayHidden()
    {
        SystemSettingForm form;
        form.show();
        QVERIFY(settingsRead(form));
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        for (const char *name : {"nameLabel", "fontsizeSpinBox", "spinBox_3", "spinBox_2", "spinBox", "comboBox_3",
                                 "searchModeButton", "allSetButton"})
            QVERIFY2(!form.findChild<QWidget *>(name)->isVisible(), name);
        for (const char *name : {"versionLabel", "webAddress", "sourceCheckBox", "sceneCallModeButton",
                                 "wallNodeGridButton", "textEdit", "setDataButton", "getDataButton", "pushButton_2",
                                 "pushButton"})
            QVERIFY2(form.findChild<QWidget *>(name)->isVisible(), name);
        // No caption of a hidden row shows either.
        const QStringList hiddenCaptions = {"软件名称", "字体默认大小:", "预览窗口数:", "间隔预览窗口数:",
                                            "实时预览窗口数:", "跨Vlan多网卡模式:", "当前搜索模式: "};
        // The captions are found by their text and compared exactly, including the blank at the
        // end of the last one. When a caption is reworded in the form, change the list too, or
        // that label drops out of the check.
        for (QLabel *label : form.findChildren<QLabel *>())
            if (hiddenCaptions.contains(label->text()))
                QVERIFY2(!label->isVisible(), qPrintable(label->text()));
        QCOMPARE(child<QLabel>(&form, "versionLabel")->text(), GlobalData::instance()->version());
    }

    // --- saving ---

    void saveManagerIp_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("saves");
        QTest::addColumn<QString>("pushMessage"); // after the save; empty: not tried
        // An empty text is a valid setting to save, but it leaves a push without a target, so the
        // two buttons answer differently.
        QTest::newRow("empty") << "" << true << "管理IP不存在!";
        // Several addresses may be saved, while a push accepts a single one and reports this list
        // as not valid.
        QTest::newRow("a list") << "192.168.1.10,192.168.1.11" << true << "管理IP不合法!";
        // The push is left out here, since this address passes the check and a real transfer to it
        // would begin.
        QTest::newRow("one address") << "192.168.1.10" << true << "";
        QTest::newRow("leading zero") << "192.168.1.010" << false << "";
        QTest::newRow("first number 0") << "0.1.2.3" << false << "";
        QTest::newRow("space after comma") << "192.168.1.10, 192.168.1.11" << false << "";
        QTest::newRow("trailing comma") << "192.168.1.10," << false << "";
        QTest::newRow("256") << "192.168.1.256" << false << "";
    }
    void saveManagerIp()
    {
        QFETCH(QString, text);
        QFETCH(bool, saves);
        QFETCH(QString, pushMessage);
        UIData::instance()->setManagerIp("10.9.9.9");
        UIData::instance()->setWebUrl("old");
        SystemSettingForm form;
        form.show();
        QVERIFY(settingsRead(form));
        child<QTextEdit>(&form, "textEdit")->setPlainText(text);
        // Changed together with the address list to show that a save is all or nothing: with a bad
        // address the web address stays "old" as well.
        child<QLineEdit>(&form, "webAddress")->setText("new");
        const QString message = saves ? kSaved : "提示|设置的管理IP不合法,请设置合法的IP,多个IP请用,隔开";
        QVERIFY(clickAndWaitFor(child<QPushButton>(&form, "pushButton"), message));
        QCOMPARE(m_prompt.shown, QStringList{message});
        QCOMPARE(UIData::instance()->getManagerIp(), saves ? text : QString("10.9.9.9"));
        QCOMPARE(setting("config", "manager_ip"), saves ? text : QString("10.9.9.9"));
        QCOMPARE(UIData::instance()->getWebUrl(), saves ? QString("new") : QString("old"));
        if (pushMessage.isEmpty())
            return;
        m_prompt.shown.clear();
        QVERIFY(clickAndWaitFor(child<QPushButton>(&form, "setDataButton"), "提示|" + pushMessage));
        QCOMPARE(m_prompt.shown,
                 (QStringList{"提示|请确定管理IP是否正确？此操作将发送配置到管理节点?", "提示|" + pushMessage}));
        // Although the question was answered with Yes, a push refused for its address must not
        // leave a sync peer behind.
        QVERIFY(SyncTcpJsonDataProcManager::instance()->managerIps().isEmpty());
    }

    void saveStoresEveryControl_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("searchStored");
        // The stored numbers do not follow the button names: the button without a suffix stores 0,
        // the one ending in _2 stores 2 and the one ending in _3 stores 1.
        QTest::newRow("broadcast") << "searchModeButton_2" << "2";
        QTest::newRow("multicast") << "searchModeButton_3" << "1";
        QTest::newRow("both") << "searchModeButton" << "0";
    }
    void saveStoresEveryControl()
    {
        QFETCH(QString, search);
        QFETCH(QString, searchStored);
        SystemSettingForm form;
        form.show();
        QVERIFY(settingsRead(form));
        // Created after the load, so the count below covers the changes to the controls and the
        // save. It must end at one signal for the whole save, not one per control.
        QSignalSpy changed(&form, &SystemSettingForm::signalDataChange);
        child<QRadioButton>(&form, qPrintable(search))->setChecked(true);
        child<QSpinBox>(&form, "spinBox")->setValue(11);
        child<QSpinBox>(&form, "spinBox_2")->setValue(12);
        child<QSpinBox>(&form, "spinBox_3")->setValue(13);
        child<QSpinBox>(&form, "fontsizeSpinBox")->setValue(15);
        child<QCheckBox>(&form, "sourceCheckBox")->setChecked(false);
        child<QCheckBox>(&form, "sceneCheckBox")->setChecked(false);
        child<QComboBox>(&form, "comboBox_3")->setCurrentIndex(1);
        child<QRadioButton>(&form, "sceneCallModeButton_2")->setChecked(true);
        child<QRadioButton>(&form, "wallNodeGridButton_2")->setChecked(true);
        child<QTextEdit>(&form, "textEdit")->setPlainText("10.1.2.3");
        QVERIFY(clickAndWaitFor(child<QPushButton>(&form, "pushButton"), kSaved));
        QCOMPARE(changed.count(), 1);
        QVERIFY(UIData::instance()->getDbChanged());
        // window_preview_val stays 1 because its check box is the one left alone. It shows that an
        // untouched default is written along with the changed values.
        const QStringList expected = {"search_mode=" + searchStored, "max_window_video_num_0=11",
                                      "max_window_video_num_1=12", "max_window_video_num_2=13",
                                      "system_fontsize=15", "source_preview_val=0", "window_preview_val=1",
                                      "scene_preview_val=0", "vlan_mode=1", "scene_call_mode=1",
                                      "show_wall_node_grid=1"};
        for (const QString &kv : expected) {
            const QStringList p = kv.split('=');
            // The key stands on both sides of the comparison, so a failure message tells which
            // setting differs.
            QCOMPARE(p[0] + "=" + setting("sys_setting", p[0]), kv);
        }
        QCOMPARE(UIData::instance()->getSearchMode(), searchStored.toInt());
        QCOMPARE(UIData::instance()->getManagerIp(), QString("10.1.2.3"));
        // And back: "隐藏" and "快速" store 0.
        child<QRadioButton>(&form, "wallNodeGridButton")->setChecked(true);
        child<QRadioButton>(&form, "sceneCallModeButton")->setChecked(true);
        m_prompt.shown.clear();
        QVERIFY(clickAndWaitFor(child<QPushButton>(&form, "pushButton"), kSaved));
        QCOMPARE(setting("sys_setting", "show_wall_node_grid"), QString("0"));
        QCOMPARE(setting("sys_setting", "scene_call_mode"), QString("0"));
    }

    // --- push and fetch ---

    void questionNoDoesNothing_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("push") << "setDataButton";
        QTest::newRow("fetch") << "getDataButton";
    }
    // Answering No has to leave no trace: the address in the text field is not taken into UIData,
    // no peer is added and the listening node sees no connection.
    void questionNoDoesNothing()
    {
        QFETCH(QString, button);
        FakeManagementNode fileNode(at(10), 6100);
        SystemSettingForm form;
        form.show();
        QVERIFY(settingsRead(form));
        child<QTextEdit>(&form, "textEdit")->setPlainText(at(10));
        m_prompt.reply = QMessageBox::No;
        QTimer::singleShot(0, child<QPushButton>(&form, qPrintable(button)), &QPushButton::click);
        QTRY_COMPARE(m_prompt.shown.size(), 1);
        QVERIFY(m_prompt.shown.at(0).startsWith("提示|请确定管理IP是否正确？"));
        // Gives a transfer that was started by mistake the time to connect or to show a second
        // message. Without it the checks below could pass too early.
        QTest::qWait(300);
        QCOMPARE(m_prompt.shown.size(), 1);
        QVERIFY(UIData::instance()->getManagerIp().isEmpty());
        QVERIFY(SyncTcpJsonDataProcManager::instance()->managerIps().isEmpty());
        QCOMPARE(fileNode.acceptedCount(), 0);
    }

    void pushDeliversTheDatabase_data()
    {
        QTest::addColumn<quint32>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("accepted") << 0u << "提示|保存成功";
        QTest::newRow("refused") << 1u << "提示|保存失败";
    }
    void pushDeliversTheDatabase()
    {
        QFETCH(quint32, status);
        QFETCH(QString, message);
        const QString node = at(10);
        FakeManagementNode fileNode(node, 6100);
        FakeManagementNode::Reply reply;
        // Status 0 makes the form report success and status 1 failure. The script has to be set
        // before the click, because the node answers as soon as the form connects.
        reply.writes = {FakeManagementNode::answer(status)};
        fileNode.setScript({reply});
        // A peer the page replaces: the pushed-to node is the only one afterwards.
        SyncTcpJsonDataProcManager::instance()->addManagerIp(at(30));
        const quint32 versionBefore = UIData::instance()->getDbVersion();

        SystemSettingForm form;
        form.show();
        QVERIFY(settingsRead(form));
        child<QTextEdit>(&form, "textEdit")->setPlainText(node);
        QVERIFY(clickAndWaitFor(child<QPushButton>(&form, "setDataButton"), message));
        QVERIFY(form.busyIndicator()->isHidden());
        QCOMPARE(m_prompt.shown, (QStringList{"提示|请确定管理IP是否正确？此操作将发送配置到管理节点?", message}));
        QCOMPARE(SyncTcpJsonDataProcManager::instance()->managerIps(), QStringList{node});
        QCOMPARE(UIData::instance()->getManagerIp(), node);
        // The version counter does not go back (two pushes in one second may share it).
        QVERIFY(UIData::instance()->getDbVersion() >= versionBefore);
        QVERIFY(UIData::instance()->getDbVersion() > 0);
        // The received frames are read only after the connection has closed, so the list can no
        // longer grow during the checks.
        QVERIFY(fileNode.waitForNoConnection());
        QCOMPARE(fileNode.frames().at(0).command(), 0x68A0u);
        if (status != 0)
            return;
        // The file the fake got is the main database as it stood.
        QCOMPARE(fileNode.frames().size(), 2);
        // The first 68 bytes of the second frame's body come before the file data and are skipped.
        // The rest is compared byte for byte with the file as it is now, so a write to the main
        // database after the sending would also fail here.
        QCOMPARE(fileNode.frames().at(1).body.mid(68), readAll(m_db->mainPath()));
    }

    // A fetched file whose settings differ: the settings in memory follow it, and every
    // management node the file names gets its link.
    void fetchAppliesTheNewSettingsAndReconnects()
    {
        const QString node = at(20);
        const QString nodeFile = m_env->workDir() + "/node.db";
        UIData::instance()->setWebUrl("http://local/");
        // The node's file starts as a copy of the local database, so the two differ only in the
        // statements below and the schema is certain to match.
        QVERIFY(QFile::copy(m_db->mainPath(), nodeFile));
        QCOMPARE(TempDb::exec(nodeFile, QStringLiteral("UPDATE dp_sys_config SET value = 'http://fetched/' WHERE "
                                                       "\"key\" = 'web_url'; UPDATE dp_sys_config SET value = '%1' "
                                                       "WHERE \"key\" = 'manager_ip'; INSERT INTO dp_sys_config "
                                                       "VALUES ('sys_setting', 'scene_call_mode', '1')")
                                          .arg(at(20) + "," + at(21))),
                 0);
        const QByteArray file = readAll(nodeFile);
        FakeManagementNode fileNode(node, 6100);
        FakeManagementNode::Reply reply;
        // The answer, the header with the file size and the file go out in one write, so the
        // receiver may find them together in its buffer and has to separate them by length.
        reply.writes = {FakeManagementNode::answer(0) + FakeManagementNode::fileHeader(quint32(file.size())) + file};
        fileNode.setScript({reply});
        // The file transfer uses port 6100 and the lasting links use 6102, so these listeners are
        // separate from the file node even where the address is the same. They must be listening
        // before the fetch ends.
        FakeManagementNode link20(at(20), 6102), link21(at(21), 6102);

        SystemSettingForm form;
        form.show();
        QVERIFY(settingsRead(form));
        child<QTextEdit>(&form, "textEdit")->setPlainText(node);
        QVERIFY(clickAndWaitFor(child<QPushButton>(&form, "getDataButton"), "提示|获取成功"));
        QCOMPARE(m_prompt.shown,
                 (QStringList{"提示|请确定管理IP是否正确？此操作将下载管理节点数据到本地?", "提示|获取成功"}));
        QCOMPARE(UIData::instance()->getWebUrl(), QString("http://fetched/"));
        QCOMPARE(UIData::instance()->getSceneCallMode(), 1);
        QCOMPARE(UIData::instance()->getManagerIp(), at(20) + "," + at(21));
        QVERIFY(link20.waitForConnections(1, 10000));
        QVERIFY(link21.waitForConnections(1, 10000));
        // The peers have to be exactly the two from the file, in its order, with at(20) listed
        // once although it was also the node asked.
        QCOMPARE(SyncTcpJsonDataProcManager::instance()->managerIps(), (QStringList{at(20), at(21)}));
    }

    void fetchResultWithoutReload_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        // Code 99 has its own message, while 3 is reported as a plain failure. Neither may load
        // settings from the database.
        QTest::newRow("same version") << 99 << "提示|数据版本一样";
        QTest::newRow("failed") << 3 << "提示|获取失败";
    }
    void fetchResultWithoutReload()
    {
        QFETCH(int, code);
        QFETCH(QString, message);
        const QString node = at(25);
        // A node that answers nothing keeps the fetch open while the test reports for it.
        FakeManagementNode fileNode(node, 6100);
        UIData::instance()->setWebUrl("http://local/");
        // Memory says "local" and the table says "stored" on purpose. If the form reloaded after
        // one of these results, the web address would change and the last comparison would show
        // it.
        QCOMPARE(m_db->mainExec("UPDATE dp_sys_config SET value = 'http://stored/' WHERE \"key\" = 'web_url'"), 0);
        SystemSettingForm form;
        form.show();
        QVERIFY(settingsRead(form));
        child<QTextEdit>(&form, "textEdit")->setPlainText(node);
        // The result is given while the indicator runs its own loop.
        bool busyAtResult = false;
        QTimer poll;
        // The timer is served by the indicator's own event loop, so it can act while the click is
        // still in progress. It stops itself before emitting, so the result is given once.
        connect(&poll, &QTimer::timeout, this, [&] {
            if (!form.busyIndicator()->isVisible())
                return;
            poll.stop();
            busyAtResult = true;
            emit SyncTcpJsonDataProcManager::instance()->recvDBFileFinish(code);
        });
        poll.start(20);
        QVERIFY(clickAndWaitFor(child<QPushButton>(&form, "getDataButton"), message));
        QVERIFY(busyAtResult);
        QVERIFY(form.busyIndicator()->isHidden());
        QCOMPARE(UIData::instance()->getWebUrl(), QString("http://local/"));
        // The node's own late failure is not reported a second time.
        QTest::qWait(3500);
        QCOMPARE(m_prompt.shown.count(message), 1);
        // Exactly two messages, the question and the one result.
        QCOMPARE(m_prompt.shown.size(), 2);
    }

    // A result of a transfer the page did not start (the start-up fetch) is not its to
    // report.
    void foreignResultIsIgnored()
    {
        SystemSettingForm form;
        emit SyncTcpJsonDataProcManager::instance()->recvDBFileFinish(0);
        emit SyncTcpJsonDataProcManager::instance()->sendDBFileFinish(true);
        QTest::qWait(200);
        QVERIFY(m_prompt.shown.isEmpty());
    }

    void oneKeyReplayReportsWhenDone()
    {
        SystemSettingForm form;
        form.show();
        QVERIFY(settingsRead(form));
        QSignalSpy finished(form.replayThread(), &SetNodeWallDataThread::finish);
        // The slot is invoked by name and queued, so it runs from the event loop and the busy
        // indicator cannot block this line. The call returns false if no such slot exists, for
        // instance after a rename.
        QVERIFY(QMetaObject::invokeMethod(&form, "onSetData", Qt::QueuedConnection));
        QTRY_VERIFY_WITH_TIMEOUT(m_prompt.shown.contains("提示|设置成功"), 15000);
        QCOMPARE(finished.count(), 1);
        QVERIFY(form.busyIndicator()->isHidden());
        // The same thread runs again.
        m_prompt.shown.clear();
        QVERIFY(QMetaObject::invokeMethod(&form, "onSetData", Qt::QueuedConnection));
        QTRY_VERIFY_WITH_TIMEOUT(m_prompt.shown.contains("提示|设置成功"), 15000);
        QCOMPARE(finished.count(), 2);
    }

    // --- restore data ---

    void restoreData_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("no") << false;
        QTest::newRow("yes") << true;
    }
    // Both answers start from the same prepared state: a remembered account, a user, two log rows,
    // changed settings in memory and a running wall plan. No must leave all of it as it is, and
    // Yes must clear all but the account.
    void restoreData()
    {
        QFETCH(bool, yes);
        QCOMPARE(m_db->mainExec("INSERT INTO dp_sys_config VALUES ('remember_account', 'account', 'admin');"
                                "INSERT INTO dp_user (id, name, pwd) VALUES (3, 'op', '')"),
                 0);
        QCOMPARE(TempDb::exec(m_db->logPath(), "INSERT INTO dp_op_log (id, action) VALUES (1, 'a'), (2, 'b')"), 0);
        UIData::instance()->setWebUrl("http://kept/");
        UIData::instance()->setSceneCallMode(1);
        PlanSceneInfo step;
        // Clears the fields that are not set below, which would otherwise hold indeterminate
        // values.
        std::memset(&step, 0, sizeof step);
        step.scene_id = 1;
        step.time = 600;
        PollManager::instance()->startWallPlan(1, 5, 2, {step});
        QVERIFY(PollManager::instance()->isWallPlanRunning(1, 5));
        // Connected after the plan has started and before the restore. With Yes the plan must end
        // exactly once, and the signal must carry the same 1 and 5 that identify it in the calls
        // above.
        QSignalSpy ended(PollManager::instance(), &PollManager::signalEndWallPlan);

        SystemSettingForm form;
        m_prompt.reply = yes ? QMessageBox::Yes : QMessageBox::No;
        // The message shows at once, without the event loop.
        form.onRestoreData();
        const QString question = "提示|此操作将删除该软件所有数据,确定要继续吗?";
        if (!yes) {
            QCOMPARE(m_prompt.shown, QStringList{question});
            QVERIFY(PollManager::instance()->isWallPlanRunning(1, 5));
            QCOMPARE(m_db->mainRows("SELECT name FROM dp_user WHERE id = 3"), QStringList{"op"});
            QCOMPARE(TempDb::query(m_db->logPath(), "SELECT count(*) FROM dp_op_log"), QStringList{"2"});
            QCOMPARE(UIData::instance()->getWebUrl(), QString("http://kept/"));
            return;
        }
        QCOMPARE(m_prompt.shown, (QStringList{question, "提示|删除成功, 请重启软件"}));
        QCOMPARE(ended.count(), 1);
        QCOMPARE(ended.at(0).at(0).toInt(), 1);
        QCOMPARE(ended.at(0).at(1).toInt(), 5);
        QVERIFY(!PollManager::instance()->isWallPlanRunning(1, 5));
        // Every table of the main database is empty but the remembered account.
        for (const QString &table : m_db->mainRows("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT "
                                                   "LIKE 'sqlite_%'")) {
            const QString rows = m_db->mainRows("SELECT count(*) FROM " + table).value(0);
            // The table name is part of both strings so that a failure names the table. If the
            // count query returns nothing, the text after the colon is empty and the comparison
            // fails too.
            QCOMPARE(table + ":" + rows, table + (table == "dp_sys_config" ? ":1" : ":0"));
        }
        QCOMPARE(m_db->mainRows("SELECT name || '|' || \"key\" || '|' || value FROM dp_sys_config"),
                 QStringList{"remember_account|account|admin"});
        QCOMPARE(TempDb::query(m_db->logPath(), "SELECT count(*) FROM dp_op_log"), QStringList{"0"});
        // Clearing the tables is not enough: the copies in memory must return to their defaults as
        // well, or the old values would stay in use until the restart.
        QCOMPARE(UIData::instance()->getWebUrl(), QString());
        QCOMPARE(UIData::instance()->getSceneCallMode(), 0);
    }
};

// The form needs a QApplication because it is a widget. The test class is declared in this source
// file, so the moc output has to be included at its end.
VELSTRO_ISOLATED_TEST_MAIN(TestSystemSettingForm, QApplication)
#include "tst_systemsettingform.moc"
