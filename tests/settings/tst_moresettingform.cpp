// The node maintenance menu of the settings pop-up and its OSD, reboot and factory reset
// pages: the menu, the check lists from real database rows, and the commands the fake
// nodes on 127.0.188.x receive on their command port. Also the pictures of the pop-up's
// maintenance and software tabs on a 1920 x 1080 page.
#include "core/globaldata.h"
#include "core/uidata.h"
#include "db/outputtable.h"
#include "db/sourcetable.h"
#include "settings/moresettingform.h"
#include "settings/nodeserialform.h"
#include "settings/serialcmdonform.h"
#include "settings/settinglayout.h"
#include "settings/systemsettingform.h"
#include "settings/versionwidget.h"
#include "widgets/myswitchbutton.h"

#include "artifacts.h"
#include "commandfence.h"
#include "dbtestutil.h"
#include "decoderrows.h"
#include "dialogprompt.h"
#include "fakenode.h"
#include "grabprobe.h"
#include "hangguard.h"
#include "netns.h"
#include "sourcerows.h"
#include "testenv.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QtTest>

#include <cstring>
#include <memory>

namespace {

// Tests name a node by its host number alone and leave the network part to the MaintenancePages
// block, which is apart from the NodeLists block used by the node list tests.
QString at(int host)
{
    return FakeNode::address(FakeNodeBlock::MaintenancePages, host);
}

// Passes on the result code of the insert. Callers compare it with 0, so a failed insert shows up
// at the line that asked for it.
int storeSource(const QByteArray &id, const QByteArray &name, const QString &ip, qint64 sort)
{
    DataQRM_Source_DevInfo row = encoderChannelRow(id, name, ip.toUtf8(), sort);
    return SQLiteDB::SourceTable().add(&row, 0);
}

// Gives the node's commands as text, in the order the node recorded them. Tests compare the whole
// JSON text, so key order and spacing count as well as the values.
QStringList received(const FakeNode &node)
{
    QStringList out;
    for (const FakeDatagram &d : node.commands())
        out << QString::fromUtf8(d.bytes);
    return out;
}

// "name|ip" of every row of a check list.
QStringList listRows(const QListWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i) {
        // The loop overwrites name with each label it finds, so the last label of the row widget
        // is the one reported. A row without a label gives an empty name before the bar. The IP
        // comes from the item's user data, not from a label.
        QWidget *row = list->itemWidget(list->item(i));
        QString name;
        for (QLabel *label : row->findChildren<QLabel *>())
            name = label->text();
        out << name + "|" + list->item(i)->data(Qt::UserRole).toString();
    }
    return out;
}

// Item views take mouse events on their viewport, and visualItemRect is in viewport coordinates,
// so the click goes there and not to the list widget itself. The row must be laid out and within
// view for its centre to be hit.
void clickItem(QListWidget *list, int row)
{
    const QRect r = list->visualItemRect(list->item(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
}

} // namespace

// Each test runs on its own environment and database, made in init and dropped in cleanup, while
// one DialogPrompt answers the message boxes of the whole run. A typical test stores nodes, shows
// a MoreSettingForm, opens a page with a click on its menu row and then compares the page's rows,
// the stored rows or what the fake nodes received. Nodes have to be stored before a page is
// opened, because opening the page is what reads them.
class TestMoreSettingForm : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestEnv> m_env;
    // Declared after m_env and so destroyed before it, the same order in which cleanup resets the
    // two.
    std::unique_ptr<FreshDb> m_db;
    // Keeps every box as "title|text" in shown and answers with reply. It outlives the single
    // test, which is why init sets both back.
    DialogPrompt m_prompt;

    // Decoders D1..D3 on hosts 1..3 (sort order D2, D1, D3 by stored sort); encoder E4
    // on host 4 with two channel sources; an encoder source on decoder D2's host; E5 on
    // host 5.
    void storeNodes()
    {
        // Sources are granted to the administrator.
        QCOMPARE(m_db->mainExec("INSERT INTO dp_user (id, name, pwd) VALUES (0, 'admin', '')"), 0);
        // The arguments end with the sort value, which runs against the id order here: D2 has 1
        // and D1 has 2. A comparison that fails in this helper returns from the helper alone; the
        // test is marked as failed but its body goes on.
        QCOMPARE(storeDecoder(at(1), 11, "D1", 2), 0);
        QCOMPARE(storeDecoder(at(2), 12, "D2", 1), 0);
        QCOMPARE(storeDecoder(at(3), 13, "D3", 3), 0);
        QCOMPARE(storeSource("src-4a", "E4 first", at(4), 1), 0);
        QCOMPARE(storeSource("src-4b", "E4 second", at(4), 2), 0);
        QCOMPARE(storeSource("src-2", "E on D2", at(2), 3), 0);
        QCOMPARE(storeSource("src-5", "E5", at(5), 4), 0);
    }

    // Opens the menu entry at row and returns the page it opened.
    template<typename Page>
    Page *open(MoreSettingForm &form, int row)
    {
        // The click goes through the real menu, so row is the position in the list and not the id
        // of the entry. Null means that no page of this type appeared within three seconds, or
        // that its reading did not end; callers check the result with QVERIFY. A page of the same
        // type that is still alive would be found at once, so it has to be closed first.
        clickItem(form.menuList(), row);
        if (!QTest::qWaitFor([&] { return form.findChild<Page *>() != nullptr; }, 3000))
            return nullptr;
        // Its node list is read by the database thread.
        Page *page = form.findChild<Page *>();
        if (!QTest::qWaitFor([page] { return !page->listReading(); }, kHangGuardMs))
            return nullptr;
        return page;
    }

private slots:
    void initTestCase()
    {
        UIData::instance()->setLanguage(0);
        // The expected texts below are the strings of the sources, so a translator left in place
        // would make the comparisons fail.
        if (QTranslator *t = UIData::instance()->getTranslator())
            QCoreApplication::removeTranslator(t);
        Prompt::install(&m_prompt);
    }

    // The installed prompt is a member of this object, so it is taken out before the object goes.
    void cleanupTestCase() { Prompt::install(nullptr); }

    void init()
    {
        m_env = std::make_unique<TestEnv>();
        QVERIFY(m_env->isValid());
        m_db = std::make_unique<FreshDb>();
        QVERIFY(m_db->files.isValid());
        // A test may leave boxes in the list or set reply to No, as the restore test does; without
        // these two lines the next test would start with them.
        m_prompt.shown.clear();
        m_prompt.reply = QMessageBox::Yes;
    }

    void cleanup()
    {
        // Pages closed with deleteLater are destroyed now, while the database and environment they
        // may use still exist. Then the database mutex must be free, which shows that nothing of
        // the test still holds it when the files go.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(dbMutexFree());
        m_db.reset();
        m_env.reset();
    }

    void menuEntries()
    {
        MoreSettingForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QListWidget *list = form.menuList();
        QStringList texts;
        QList<int> ids;
        for (int i = 0; i < list->count(); ++i) {
            texts << list->itemWidget(list->item(i))->findChildren<QLabel *>().first()->text();
            // The id in the user data is not the row number: the rows 0 to 4 carry 0, 1, 3, 4 and
            // 5, so row 2 is the entry with id 3. The tests that call open pass the row.
            ids << list->item(i)->data(Qt::UserRole).toInt();
            QCOMPARE(list->visualItemRect(list->item(i)).height(), 60);
        }
        QCOMPARE(texts, (QStringList{"设置显示开关机指令", "设置RS232通信参数", "OSD设置", "重启设备", "设备重置"}));
        QCOMPARE(ids, (QList<int>{0, 1, 3, 4, 5}));
        // The first two open the power command and serial port pages.
        auto *power = open<SerialCmdOnForm>(form, 0);
        QVERIFY(power);
        QCOMPARE(form.subPage(MoreSettingForm::PowerCommands), power);
        form.closeSubPages();
        auto *serial = open<NodeSerialForm>(form, 1);
        QVERIFY(serial);
        QCOMPARE(form.subPage(MoreSettingForm::SerialPort), serial);
        // subPage gives null for a page that is not open, so this shows that the serial port page
        // was not entered under another page's key.
        QVERIFY(!form.subPage(MoreSettingForm::Logo));
        QVERIFY(m_prompt.shown.isEmpty());
    }

    void checkLists()
    {
        storeNodes();
        MoreSettingForm form;
        form.show();
        auto *osd = open<NodeOSDForm>(form, 2);
        QVERIFY(osd);
        QCOMPARE(form.subPage(MoreSettingForm::OsdIcon), osd);
        QCOMPARE(osd->findChild<QLabel *>("titleLabel")->text(), QString("OSD设置"));
        // The OSD page lists decoders alone. The stored sort values 1, 2 and 3 belong to D2, D1
        // and D3, which gives this order and not that of the ids.
        QCOMPARE(listRows(osd->checkList()), (QStringList{"D2|" + at(2), "D1|" + at(1), "D3|" + at(3)}));
        for (int i = 0; i < osd->checkList()->count(); ++i)
            QCOMPARE(osd->checkList()->visualItemRect(osd->checkList()->item(i)).height(), 60);
        // The switch starts off with no row checked, so the first toggle in the next test is the
        // one that sends the value 1.
        QVERIFY(!osd->switchButton()->isChecked());
        QVERIFY(osd->checkedIps().isEmpty());

        form.closeSubPages();
        auto *reboot = open<NodeRebootForm>(form, 3);
        QVERIFY(reboot);
        // Each IP once: the two-channel encoder under its first source's name, the shared
        // IP only as the decoder row.
        QCOMPARE(listRows(reboot->checkList()), (QStringList{"D2|" + at(2), "D1|" + at(1), "D3|" + at(3),
                                                             "E4 first|" + at(4), "E5|" + at(5)}));
    }

    // Every toggle of the switch tells each checked decoder, in list order.
    void osdSwitchTellsCheckedDecoders()
    {
        storeNodes();
        // D6 has the highest sort value and so becomes row 3, which stays unchecked. It listens
        // like the others to show that an unchecked decoder is told nothing.
        QCOMPARE(storeDecoder(at(6), 16, "D6", 4), 0);
        FakeNode d1(at(1)), d2(at(2)), d3(at(3)), d6(at(6));
        for (FakeNode *n : {&d1, &d2, &d3, &d6})
            QVERIFY(n->listenCommands());
        MoreSettingForm form;
        form.show();
        auto *osd = open<NodeOSDForm>(form, 2);
        QVERIFY(osd);
        QVERIFY(QTest::qWaitForWindowExposed(osd));
        for (int row : {0, 1, 2})
            osd->checkList()->itemWidget(osd->checkList()->item(row))->findChild<QCheckBox *>()->setChecked(true);
        QTest::mouseClick(osd->switchButton(), Qt::LeftButton);
        // All three nodes must have the first command before the switch is clicked again, so that
        // each one records 1 and then 0.
        for (FakeNode *n : {&d1, &d2, &d3})
            QVERIFY(n->waitCommands(1));
        QTest::mouseClick(osd->switchButton(), Qt::LeftButton);
        for (FakeNode *n : {&d1, &d2, &d3}) {
            QVERIFY(n->waitCommands(2));
            QCOMPARE(received(*n), (QStringList{R"({"cmd":"setosd2info","devinfostatus":1})",
                                                R"({"cmd":"setosd2info","devinfostatus":0})"}));
        }
        // A command that does not come cannot be waited for. Instead the commands D6 received up
        // to the fence are read, starting from none seen, and there must be none.
        int seen6 = 0;
        QCOMPARE(commandsUntilFence(d6, &seen6), QStringList());
        QVERIFY(m_prompt.shown.isEmpty());
    }

    void applySendsToEveryCheckedIp_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("hint");
        QTest::newRow("reboot") << 3 << R"({"cmd":"reset"})" << "为重启设备,请选择好设备后，点击应用按钮";
        QTest::newRow("factory reset") << 4 << R"({"cmd":"userreset"})" << "请选择好设备后,点击应用按钮";
    }
    void applySendsToEveryCheckedIp()
    {
        QFETCH(int, row);
        QFETCH(QString, command);
        QFETCH(QString, hint);
        storeNodes();
        QList<FakeNode *> nodes;
        // Hosts 1 to 5 are the five distinct addresses of storeNodes: three decoders and the
        // encoders E4 and E5.
        for (int host = 1; host <= 5; ++host) {
            nodes << new FakeNode(at(host));
            QVERIFY(nodes.last()->listenCommands());
        }
        // The nodes are plain pointers, and QVERIFY and QCOMPARE return from the function when
        // they fail, so the guard frees the nodes on every way out from here on.
        auto freeNodes = qScopeGuard([&] { qDeleteAll(nodes); });
        MoreSettingForm form;
        form.show();
        // Both branches are cast because the conditional operator needs one common type, and the
        // two page classes are only related through NodeSubPage.
        NodeSubPage *page = row == 3 ? static_cast<NodeSubPage *>(open<NodeRebootForm>(form, row))
                                     : static_cast<NodeSubPage *>(open<NodeResetForm>(form, row));
        QVERIFY(page);
        QCOMPARE(page->findChild<QLabel *>("hintLabel")->text(), hint);
        QSignalSpy submitted(page, &NodeSubPage::signalSubmit);
        page->findChild<QPushButton *>("allButton")->click();
        // Seven stored rows give five checked IPs: the second channel of E4 and the source on D2's
        // host add no row of their own.
        QTRY_COMPARE(page->checkedIps().size(), 5);
        page->findChild<QPushButton *>("applyButton")->click();
        // QSignalSpy::wait counts only what is emitted while it waits, so this relies on
        // signalSubmit coming from the event loop after the click has returned.
        QVERIFY(submitted.wait(kHangGuardMs));
        for (FakeNode *n : nodes) {
            QVERIFY(n->waitCommands(1));
            // The pause gives a second copy of the command time to arrive, so the comparison also
            // shows that each node is told once.
            QTest::qWait(50);
            QCOMPARE(received(*n), QStringList{command});
        }
        QVERIFY(m_prompt.shown.isEmpty());
        // The page stays open with its rows as they were; "取消" clears them.
        QVERIFY(page->isVisible());
        QCOMPARE(page->checkedIps().size(), 5);
        page->findChild<QPushButton *>("noneButton")->click();
        QTRY_VERIFY(page->checkedIps().isEmpty());
        page->findChild<QPushButton *>("applyButton")->click();
        // Applying with nothing checked still emits signalSubmit. The proof that nothing was sent
        // is that every node's count is still 1 after a further 100 ms.
        QVERIFY(submitted.wait(kHangGuardMs));
        QTest::qWait(100);
        for (FakeNode *n : nodes)
            QCOMPARE(n->commands().size(), 1);
    }

    void backAndTabChangeShowTheMenu()
    {
        MoreSettingForm form;
        form.show();
        // A QPointer becomes null when its object is destroyed, so the checks below tell a page
        // that was deleted from one that was merely hidden.
        QPointer<NodeRebootForm> page = open<NodeRebootForm>(form, 3);
        QVERIFY(page);
        page->findChild<QPushButton *>("backButton")->click();
        QTRY_VERIFY(page.isNull());
        QVERIFY(!form.subPage(MoreSettingForm::Reboot));
        QVERIFY(form.menuList()->isVisible());
        // A page left open goes when the tab is made current again.
        page = open<NodeRebootForm>(form, 3);
        QVERIFY(page);
        form.closeSubPages();
        QTRY_VERIFY(page.isNull());
    }

    void subPageTakesTheFormsSize()
    {
        MoreSettingForm form;
        form.resize(640, 480);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // The second size is set before the page is opened. The page must take 900 x 560 and not
        // the 640 x 480 the form was first shown with.
        form.resize(900, 560);
        QTRY_COMPARE(form.size(), QSize(900, 560));
        auto *page = open<NodeResetForm>(form, 4);
        QVERIFY(page);
        QCOMPARE(page->geometry(), QRect(0, 0, 900, 560));
    }

    // The logo page and restore data have no entry; the slot still runs restore data.
    void restoreFromTheMenuSlot_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("no") << false;
        QTest::newRow("yes") << true;
    }
    void restoreFromTheMenuSlot()
    {
        QFETCH(bool, yes);
        QCOMPARE(m_db->mainExec("INSERT INTO dp_sys_config VALUES ('remember_account', 'account', 'admin');"
                                "INSERT INTO dp_user (id, name, pwd) VALUES (3, 'op', '')"),
                 0);
        MoreSettingForm form;
        // The answer has to be in place before the slot runs, because the question is asked and
        // answered inside the call.
        m_prompt.reply = yes ? QMessageBox::Yes : QMessageBox::No;
        form.onRestoreData();
        const QString question = "提示|此操作将删除该软件所有数据,确定要继续吗?";
        QCOMPARE(m_prompt.shown, QStringList{question});
        // One user was stored. The count is read straight after the slot returns, so the deletion
        // is finished by then: 0 rows after Yes, still 1 after No.
        QCOMPARE(m_db->mainRows("SELECT count(*) FROM dp_user"), QStringList{yes ? "0" : "1"});
        if (yes) // posted: shown from the event loop
            QTRY_COMPARE(m_prompt.shown, (QStringList{question, "提示|删除成功, 请重启软件"}));
    }

    // The pop-up on a 1920 x 1080 page with each of its two new tabs.
    void settingsPopupShots()
    {
        storeNodes();
        QScopedPointer<QWidget> top(makeBackdrop(QColor(20, 140, 60), QSize(1920, 1080)));
        GlobalData::instance();
        auto *settings = new SettingLayout(top.data());
        // The pop-up is a plain child of the backdrop with no layout around it, so it is given the
        // full 1920 x 1080 by hand.
        settings->setGeometry(top->rect());
        top->show();
        QVERIFY(QTest::qWaitForWindowExposed(top.data()));
        QTabWidget *tabs = settings->tabs();
        // The tab numbers 3 and 4 are used for switching below, so the widgets behind them are
        // checked first.
        QCOMPARE(tabs->widget(3), settings->maintenance());
        QCOMPARE(tabs->widget(4), settings->software());
        QCOMPARE(settings->software()->systemSettings(), settings->systemSettings());

        tabs->setCurrentIndex(3);
        flushEvents();
        QListWidget *menu = settings->maintenance()->menuList();
        QCOMPARE(menu->count(), 5);
        for (int i = 0; i < menu->count(); ++i)
            QCOMPARE(menu->visualItemRect(menu->item(i)).height(), 60);
        QVERIFY(keepArtifact(top->grab().toImage(), "settings-maintenance.png"));
        // An open page closes when another tab is chosen and this one again.
        QPointer<NodeResetForm> page = open<NodeResetForm>(*settings->maintenance(), 4);
        QVERIFY(page);
        QCOMPARE(page->size(), settings->maintenance()->size());
        QVERIFY(keepArtifact(top->grab().toImage(), "settings-maintenance-reset.png"));
        tabs->setCurrentIndex(4);
        flushEvents();
        QVERIFY(page); // still there while another tab shows
        tabs->setCurrentIndex(3);
        // The page is removed as a result of its tab becoming current again, not of the tab being
        // left, and the removal may need a turn of the event loop.
        QTRY_VERIFY(page.isNull());

        tabs->setCurrentIndex(4);
        flushEvents();
        SystemSettingForm *system = settings->systemSettings();
        QVERIFY(system->isVisible());
        QVERIFY(keepArtifact(top->grab().toImage(), "settings-software.png"));
        // isVisible is true only when every parent is shown too, so the software tab must be the
        // current one for these checks to mean anything. The widget's name is the failure message,
        // which tells the entries of the loop apart.
        for (const char *name : {"nameLabel", "fontsizeSpinBox", "spinBox_3", "spinBox_2", "spinBox", "comboBox_3",
                                 "searchModeButton", "searchModeButton_2", "searchModeButton_3", "allSetButton"})
            QVERIFY2(!system->findChild<QWidget *>(name)->isVisible(), name);
        for (const char *name : {"webAddress", "textEdit", "setDataButton", "getDataButton", "pushButton"})
            QVERIFY2(system->findChild<QWidget *>(name)->isVisible(), name);
    }
};

// Supplies main with a QApplication, which widgets need. The class with Q_OBJECT is defined in
// this source file, so its moc output has to be included after it.
VELSTRO_ISOLATED_TEST_MAIN(TestMoreSettingForm, QApplication)
#include "tst_moresettingform.moc"
