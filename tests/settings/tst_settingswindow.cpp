// The settings window: its frame and tabs, the choice of the local network card, the
// version tables, the serial port, display power and logo pages of node maintenance,
// and the serial settings sent from a page's settings pop-up to fake decoders on
// 127.0.90.x. Pictures of the window, the page's pop-up and the power page are kept.
#include "core/globaldata.h"
#include "core/selectednic.h"
#include "core/uidata.h"
#include "db/walltable.h"
#include "db/inputtable.h"
#include "db/outputtable.h"
#include "db/sourcetable.h"
#include "pages/pagemanager.h"
#include "pages/pagewidget.h"
#include "settings/configdlg.h"
#include "settings/logoform.h"
#include "settings/moresettingform.h"
#include "settings/nodeserialform.h"
#include "settings/rxwidget.h"
#include "settings/serialcmdonform.h"
#include "settings/settinglayout.h"
#include "settings/systemsettingform.h"
#include "settings/txwidget.h"
#include "settings/versionwidget.h"
#include "wallsetup/outputwidget.h"
#include "widgets/imglabel.h"
#include "widgets/maskwidget.h"

#include "artifacts.h"
#include "commandfence.h"
#include "dbtestutil.h"
#include "hangguard.h"
#include "dialogprompt.h"
#include "fakecards.h"
#include "fakenode.h"
#include "grabprobe.h"
#include "logcapture.h"
#include "lyingpicture.h"
#include "netns.h"
#include "residentsize.h"
#include "settingsfixture.h"
#include "sourcerows.h"
#include "testfiles.h"
#include "wallrows.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QImageReader>
#include <QInputDialog>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <QtTest>

#include <csignal>
#include <cstring>
#include <functional>
#include <memory>

#include <sys/resource.h>

namespace {

// The same host number yields the same address here and for a FakeNode, so a decoder stored with
// at(1) and a fake node built with at(1) are one device to the code under test.
QString at(int host)
{
    return FakeNode::address(FakeNodeBlock::SettingsWindow, host);
}

// Returns the result of insertNode, which callers compare with 0. The sort value, not the id,
// decides the place in the lists: versionTables stores D1 with sort 2 and D2 with sort 1 and
// expects D2 on top.
int storeDecoder(const QString &ip, int id, const char *name, int model, int sort, const char *version = "")
{
    // Zeroed first, then copied with one byte less than each array holds, so a text that is too
    // long is cut but still ends in a zero byte.
    OutputNode node{};
    std::strncpy(node.ip, ip.toUtf8().constData(), sizeof node.ip - 1);
    std::strncpy(node.name, name, sizeof node.name - 1);
    std::strncpy(node.version, version, sizeof node.version - 1);
    node.id = id;
    node.dev_type = 2;
    node.dev_model = model;
    node.sort = sort;
    return SQLiteDB::OutputTable().insertNode(node);
}

// Takes no name: the encoder table shows the names of the sources stored for the same address. A
// node stored here without a storeSource call gives a row with an empty name, one with two sources
// gives two rows.
int storeEncoderNode(const QString &ip, int id, int model, const char *version)
{
    InputNodeInfo node{};
    std::strncpy(node.ip, ip.toUtf8().constData(), sizeof node.ip - 1);
    std::strncpy(node.version, version, sizeof node.version - 1);
    node.id = id;
    node.dev_type = 1;
    node.dev_model = model;
    return SQLiteDB::InputTable().inserNode(node);
}

// Ties a source to an encoder node by the address alone; pass the same at(n) as for
// storeEncoderNode, or the node's row stays without a name.
int storeSource(const QByteArray &id, const QByteArray &name, const QString &ip, qint64 sort)
{
    DataQRM_Source_DevInfo row = encoderChannelRow(id, name, ip.toUtf8(), sort);
    return SQLiteDB::SourceTable().add(&row, 0);
}

// Every row of a table as "cell|cell|...", top to bottom.
QStringList tableRows(const QTableWidget *table)
{
    // A cell without an item becomes an empty text instead of being left out, so the later cells
    // keep their position between the bars and a row can be compared as one string.
    QStringList out;
    for (int r = 0; r < table->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < table->columnCount(); ++c)
            cells << (table->item(r, c) ? table->item(r, c)->text() : QString());
        out << cells.join('|');
    }
    return out;
}

QStringList comboItems(const QComboBox *combo)
{
    QStringList out;
    for (int i = 0; i < combo->count(); ++i)
        out << combo->itemText(i);
    return out;
}

// Gives the raw bytes as text, so comparisons against it also depend on key order and spacing of
// the JSON, not just on its values.
QStringList received(const FakeNode &node)
{
    QStringList out;
    for (const FakeDatagram &d : node.commands())
        out << QString::fromUtf8(d.bytes);
    return out;
}

// Clicks, and so toggles: a second call for the same row takes the tick away again, which
// powerApplyTwice relies on after ticking all rows.
void check(NodeSubPage *page, int row)
{
    QListWidget *list = page->checkList();
    auto *box = list->itemWidget(list->item(row))->findChild<QCheckBox *>();
    // Five pixels from the left edge, where the tick box is drawn. The widget can be wider than
    // its box and text, and a click in the empty part would not toggle it.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
}

void clickItem(QListWidget *list, int row)
{
    // An item view takes its mouse events on the viewport, and visualItemRect() is in viewport
    // coordinates; clicking the list itself would miss the item.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
}

// An unreadable file gives an empty array. That differs from any real hash, even the one of an
// empty file, so a logo that has vanished does not pass as unchanged.
QByteArray fileHash(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Answers dialogs like DialogPrompt and file dialogs with a scripted path.
class FilePrompt : public DialogPrompt
{
public:
    // Records the request as "caption|dir|filter" and returns the scripted path at once, with no
    // dialog opened. The answer is not used up: it serves later requests too, until a test or
    // init() changes it.
    QString openFileName(QWidget *, const QString &caption, const QString &dir, const QString &filter) override
    {
        fileDialogs << caption + "|" + dir + "|" + filter;
        return fileAnswer;
    }
    QString fileAnswer;
    QStringList fileDialogs;
};

// The defaults describe a card that the selector lists; each flag spoils one property, so a data
// row shows which one excluded the card.
NetInterfaceInfo card(const QString &name, const QStringList &ips, bool up = true, bool loopback = false,
                      bool broadcast = true)
{
    NetInterfaceInfo nic;
    nic.humanName = name;
    nic.name = name;
    nic.isUp = nic.isRunning = up;
    nic.canBroadcast = nic.canMulticast = true;
    nic.isLoopBack = loopback;
    // Without broadcast just the broadcast address is left null while canBroadcast stays true, so
    // the "no broadcast" row turns on the address entry and not on the card's flag.
    for (const QString &ip : ips)
        nic.addresses.append({QHostAddress(ip), broadcast ? QHostAddress("127.255.255.255") : QHostAddress()});
    return nic;
}

} // namespace

// A click where the operator would click: at the middle of w, delivered to the window
// that holds it, so whatever lies above w in that window (a mask) takes it instead.
void clickThroughWindow(QWidget *w)
{
    // The window must have been shown, as windowHandle() is null before the native window exists.
    // A click given to the QWindow goes through the search for the widget under the point;
    // QTest::mouseClick on w itself would hand the event straight to w, mask or not.
    QWidget *top = w->window();
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, w->mapTo(top, w->rect().center()));
}

// Answers the first dialog found by `find` from inside its modal run, as the operator
// would, with `act`. A dialog that does not close is ended after a generous time, so a
// box that takes no input fails the test instead of hanging it.
class ModalDriver : public QObject
{
public:
    // Create the driver before the click that opens the dialog. A modal run can keep that click
    // from returning, but it spins an event loop of its own, in which this timer goes on firing.
    ModalDriver(std::function<QDialog *()> find, std::function<void(QDialog *)> act)
        : m_find(std::move(find)), m_act(std::move(act))
    {
        connect(&m_timer, &QTimer::timeout, this, &ModalDriver::step);
        m_timer.start(10);
    }
    // The dialog was answered and is gone.
    bool done() const { return m_acted && (!m_dialog || !m_dialog->isVisible()); }
    // Stays true once the time limit has ended the dialog, so a test can tell a dialog that took
    // its answer from one that done() reports gone because it was rejected here.
    bool forced() const { return m_forced; }

private:
    // Runs every 10 ms through two phases: until a visible dialog turns up it only looks; after
    // the one answer it only watches whether that dialog stays open too long.
    void step()
    {
        // The answer may itself run the event loop, as renameBox does while waiting for exposure,
        // and the timer then calls in again. Without this return such a nested tick could reach
        // the time limit and reject the dialog while it is still being answered.
        if (m_busy)
            return;
        if (!m_acted) {
            QDialog *dialog = m_find();
            // A dialog that exists but is not shown yet is left for a later tick, since input sent
            // to it now would be lost.
            if (!dialog || !dialog->isVisible())
                return;
            m_busy = true;
            m_dialog = dialog;
            // Set ahead of the call, so a dialog is answered once even if the answer changes
            // nothing; a second dialog is not touched by this driver.
            m_acted = true;
            // The clock starts before the answer, so time spent inside it counts towards the 30000
            // ms as well.
            m_since.start();
            m_act(dialog);
            m_busy = false;
        } else if (m_dialog && m_dialog->isVisible() && m_since.elapsed() > 30000) {
            m_forced = true;
            m_dialog->reject();
        }
    }

    std::function<QDialog *()> m_find;
    std::function<void(QDialog *)> m_act;
    QTimer m_timer;
    // A dialog may be deleted as soon as it closes. The pointer then turns null by itself, which
    // done() reads as gone and step() as nothing left to watch.
    QPointer<QDialog> m_dialog;
    QElapsedTimer m_since;
    bool m_acted = false;
    bool m_busy = false;
    bool m_forced = false;
};

// Lets cardList_data put whole card lists into a test column, which is stored by meta type. The
// macro has to stand at global scope, ahead of the first use.
Q_DECLARE_METATYPE(QList<NetInterfaceInfo>)

class TestSettingsWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<FreshDb> m_db;
    // Installed by address for the whole run, so it must outlive each test. init() empties its
    // answers and records but not its look function; a test that sets look puts it back to nullptr
    // itself.
    FilePrompt m_prompt;

    // Replaces what the program sees as the machine's network cards. The tests call it before they
    // build the window whose selector should list them.
    void useCards(const QList<NetInterfaceInfo> &cards)
    {
        GlobalData::instance()->setInterfaceProvider(fakeCardProvider(cards));
    }

    // A page designed at 1920 x 1080 without controls, shown.
    std::unique_ptr<PageWidget> bigPage()
    {
        // The file goes into the test's own environment, which init() makes anew for each row.
        // Null is returned if it cannot be written, so callers check the page before using it.
        const QString file = m_env->path("big.json");
        if (!writeFile(file, R"({"Control":[{"type":"Page","w":1920,"h":1080}]})"))
            return nullptr;
        auto page = std::make_unique<PageWidget>(1, 0, file);
        page->show();
        return page;
    }

    // Both version tables read and their rows added.
    static bool versionsRead(VersionWidget &versions)
    {
        // Wait for this before looking at rows: the tables fill after construction or a reload,
        // and a row read too early may be absent or old. False means that one of the two was still
        // reading when the guard time ran out.
        return QTest::qWaitFor(
            [&versions] {
                return !versions.decoderVersions()->reading() && !versions.encoderVersions()->reading();
            },
            kHangGuardMs);
    }

    // Opens a maintenance entry the way the operator does and returns its page, or null if the
    // page does not appear or its list does not finish. An earlier page of the same type has to be
    // gone first, because findChild would find that one and skip the wait for the new one.
    template<typename Page>
    Page *openEntry(MoreSettingForm *form, int row)
    {
        clickItem(form->menuList(), row);
        if (!QTest::qWaitFor([&] { return form->findChild<Page *>() != nullptr; }, 3000))
            return nullptr;
        // Its node list is read by the database thread.
        Page *page = form->findChild<Page *>();
        if (!QTest::qWaitFor([page] { return !page->listReading(); }, kHangGuardMs))
            return nullptr;
        return page;
    }

private slots:
    void initTestCase()
    {
        useSourceTexts();
        Prompt::install(&m_prompt);
    }

    void cleanupTestCase()
    {
        // The prompt is a member of this object, so the program must let go of it before the
        // object is destroyed.
        Prompt::install(nullptr);
        GlobalData::instance()->setInterfaceProvider({});
    }

    // Runs before each data row, not just each function, so every row starts with a new
    // environment and an empty set of scripted answers.
    void init()
    {
        m_env = std::make_unique<TestEnv>();
        QVERIFY(m_env->isValid());
        m_db = std::make_unique<FreshDb>();
        QVERIFY(m_db->files.isValid());
        QCOMPARE(m_db->mainExec("INSERT INTO dp_user (id, name, pwd) VALUES (0, 'admin', '')"), 0);
        m_prompt.shown.clear();
        m_prompt.answers.clear();
        m_prompt.dialogs.clear();
        m_prompt.fileDialogs.clear();
        m_prompt.fileAnswer.clear();
        // These flags live in process-wide objects and outlast a test; one left set would make a
        // version table reload where softwareTabReloads expects none.
        SettingsFixture::clearChangeFlags();
        setSelectedNicIp(QString());
        // No cards by default, so the outcome does not depend on the machine that runs the tests.
        // Tests about the selector set their own list.
        useCards({});
    }

    void cleanup()
    {
        SettingsFixture::clearChangeFlags();
        // Widgets dropped with deleteLater() are destroyed here, while the database and the
        // environment still exist; left to a later event loop, their destructors would run without
        // either.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(dbMutexFree());
        // The database goes before the environment, the reverse of the order in which init() made
        // them.
        m_db.reset();
        m_env.reset();
    }

    // ---- The network card choice ----

    void cardList_data()
    {
        QTest::addColumn<QList<NetInterfaceInfo>>("cards");
        QTest::addColumn<QStringList>("listed");
        QTest::newRow("usable card") << QList<NetInterfaceInfo>{card("eth0", {"127.0.0.5"})}
                                     << QStringList{"127.0.0.5"};
        QTest::newRow("VMware") << QList<NetInterfaceInfo>{card("VMware Net", {"127.0.0.5"})} << QStringList{};
        // Two cards, each with a single reason to be left out: "lo" is up but a loopback, "eth1"
        // is no loopback but down.
        QTest::newRow("loopback and down")
            << QList<NetInterfaceInfo>{card("lo", {"127.0.0.5"}, true, true), card("eth1", {"127.0.0.6"}, false)}
            << QStringList{};
        QTest::newRow("no broadcast") << QList<NetInterfaceInfo>{card("eth0", {"127.0.0.5"}, true, false, false)}
                                      << QStringList{};
        QTest::newRow("two addresses") << QList<NetInterfaceInfo>{card("eth0", {"127.0.0.6", "127.0.0.7"})}
                                       << QStringList{"127.0.0.6", "127.0.0.7"};
        QTest::newRow("localhost and IPv6 entries skipped")
            << QList<NetInterfaceInfo>{card("eth0", {"127.0.0.1", "::1", "127.0.0.8"})} << QStringList{"127.0.0.8"};
    }
    void cardList()
    {
        QFETCH(QList<NetInterfaceInfo>, cards);
        QFETCH(QStringList, listed);
        useCards(cards);
        // Has to exist before the selector, which writes the lines checked below while it is being
        // built.
        LogCapture log;
        NetWorkDevSelWidget selector(nullptr);
        QCOMPARE(comboItems(selector.comboBox()), listed);
        for (const QString &ip : listed)
            QVERIFY2(log.contains("NetWorkDevSelWidget: " + QString::number(QHostAddress(ip).toIPv4Address())),
                     qPrintable(log.lines().join('\n')));
        // The prefix is counted as well, so an address that was skipped must not leave a line
        // either.
        QCOMPARE(log.count("NetWorkDevSelWidget: "), listed.size());
    }

    // The first opening takes the first address over whatever was selected; a later one
    // shows the earlier choice while it is listed; an address no longer listed is kept.
    void cardChoice()
    {
        useCards({card("eth0", {"127.0.0.6", "127.0.0.7"})});
        GlobalData::instance()->setSelectedLocalIp("127.0.0.99");
        {
            SettingLayout settings;
            QComboBox *combo = settings.nicSelector()->comboBox();
            QCOMPARE(combo->currentText(), QString("127.0.0.6"));
            QCOMPARE(selectedNicIp(), QString("127.0.0.6"));
            QCOMPARE(GlobalData::instance()->getSelectedLocalIp(), QString("127.0.0.6"));
            QSignalSpy changed(settings.nicSelector(), &NetWorkDevSelWidget::signalCurrentIndexChanged);
            combo->setCurrentIndex(1);
            QCOMPARE(changed.count(), 1);
            QCOMPARE(selectedNicIp(), QString("127.0.0.7"));
            QCOMPARE(GlobalData::instance()->getSelectedLocalIp(), QString("127.0.0.7"));
        }
        {
            SettingLayout settings;
            QCOMPARE(settings.nicSelector()->comboBox()->currentText(), QString("127.0.0.7"));
            QCOMPARE(GlobalData::instance()->getSelectedLocalIp(), QString("127.0.0.7"));
        }
        useCards({card("eth0", {"127.0.0.6"})});
        {
            SettingLayout settings;
            QCOMPARE(settings.nicSelector()->comboBox()->currentText(), QString("127.0.0.6"));
            QCOMPARE(selectedNicIp(), QString("127.0.0.7"));
            QCOMPARE(GlobalData::instance()->getSelectedLocalIp(), QString("127.0.0.7"));
        }
        // No usable card and no earlier choice: the selection is emptied.
        setSelectedNicIp(QString());
        // With the earlier choice emptied this counts as a first opening again; the preset address
        // makes the emptying visible, since it would otherwise still be there.
        GlobalData::instance()->setSelectedLocalIp("127.0.0.99");
        useCards({});
        SettingLayout settings;
        QCOMPARE(settings.nicSelector()->comboBox()->count(), 0);
        QCOMPARE(GlobalData::instance()->getSelectedLocalIp(), QString());
    }

    // ---- The frame ----

    void frameAndDialog()
    {
        useCards({card("eth0", {"127.0.0.5"})});
        ConfigDlg dialog;
        QVERIFY(dialog.windowFlags().testFlag(Qt::FramelessWindowHint));
        QCOMPARE(dialog.windowTitle(), QString("系统配置"));
        SettingLayout *settings = dialog.settings();
        QCOMPARE(settings->objectName(), QString("widget"));
        QCOMPARE(settings->property("class").toString(), QString("SettingLayout"));
        QTabWidget *tabs = settings->tabs();
        QStringList texts;
        for (int i = 0; i < tabs->count(); ++i)
            texts << tabs->tabText(i);
        QCOMPARE(texts, (QStringList{"屏组管理", "RX", "TX", "高级设置", "软件管理"}));
        // Other tests here switch tabs by bare number: 1 for RX, 2 for TX, 3 for maintenance, 4
        // for software. If the order changes, those numbers have to follow.
        QCOMPARE(tabs->widget(1), settings->decoderList());
        QCOMPARE(tabs->widget(2), settings->encoderList());
        QCOMPARE(tabs->widget(3), settings->maintenance());
        QCOMPARE(tabs->widget(4), settings->software());
        QCOMPARE(tabs->cornerWidget(Qt::TopRightCorner), settings->nicSelector());
        auto *inner = settings->software()->findChild<QTabWidget *>("tabWidget");
        QVERIFY(inner);
        QCOMPARE((QStringList{inner->tabText(0), inner->tabText(1), inner->tabText(2)}),
                 (QStringList{"App", "TX", "RX"}));
        QCOMPARE(inner->widget(0), settings->systemSettings());
        QCOMPARE(inner->widget(1), settings->software()->encoderVersions());
        QCOMPARE(inner->widget(2), settings->software()->decoderVersions());
        // The cast cuts off the fraction: a ratio of 1.5 gives 72 pixels, a ratio of 1.33 gives 63
        // from 63.84.
        const int side = int(48 * GlobalData::instance()->sizeRatio());
        QCOMPARE(settings->exitButton()->size(), QSize(side, side));
        QVERIFY(settings->mask()->isHidden());

        // The exit button ends the dialog's run, rejected.
        QTimer::singleShot(0, settings->exitButton(), &QToolButton::click);
        // exec() blocks until the dialog ends, so the click is queued beforehand by a zero timer
        // and runs once the dialog's own event loop turns.
        QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    }

    // The rename relay asks for the name and refuses an empty one; it renames nothing.
    // The mask lies over the whole frame until status 0.
    void renameRelayAndMask()
    {
        QCOMPARE(storeDecoder(at(1), 11, "D1", 51, 1), 0);
        SettingLayout settings;
        settings.resize(900, 600);
        QString initial;
        // Called before the scripted answer is filled in, which is why it still sees the old name
        // "D1" although the first answer empties the field.
        m_prompt.look = [&](QDialog *d) { initial = d->findChild<QLineEdit *>("lineEdit")->text(); };
        // The answers are used in order, one per dialog: the first accepts an empty field, the
        // second accepts "New". Two rename signals follow, so both are consumed.
        m_prompt.answers = {{{{"lineEdit", QString()}}, "pushButton_2"}, {{{"lineEdit", "New"}}, "pushButton_2"}};
        emit settings.decoderList()->signalRename(at(1), "D1");
        QCOMPARE(initial, QString("D1"));
        QTRY_COMPARE(m_prompt.shown, QStringList{"提示|名称不能为空"});
        emit settings.encoderList()->signalRename("src-1", "E1");
        QCOMPARE(initial, QString("E1"));
        QCOMPARE(m_prompt.dialogs, (QStringList{"MyInputDlg", "MyInputDlg"}));
        // Gives a message that is still queued the chance to appear; without it, the check for a
        // single message could pass just because the second had not been shown yet.
        QCoreApplication::processEvents();
        QCOMPARE(m_prompt.shown, QStringList{"提示|名称不能为空"});
        QCOMPARE(m_db->mainRows("SELECT name FROM dp_output_id"), QStringList{"D1"});
        m_prompt.look = nullptr;

        settings.onMaskChange(1);
        QVERIFY(!settings.mask()->isHidden());
        QCOMPARE(settings.mask()->geometry(), QRect(0, 0, 900, 600));
        settings.onMaskChange(0);
        QVERIFY(settings.mask()->isHidden());
    }

    // The rename boxes of the wall list ("编辑": MyInputDlg) and the decoder list ("编辑"),
    // run for real: the operator's click on the box's button or key in its window answers
    // it, the name is stored or kept, and no mask is left over the window.
    void renameBox_data()
    {
        QTest::addColumn<int>("tab"); // 0 walls, 1 decoders
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("stored");
        QTest::newRow("wall: cancel") << 0 << "cancel" << "W1";
        QTest::newRow("wall: escape") << 0 << "escape" << "W1";
        QTest::newRow("wall: typed, OK") << 0 << "type" << "Hall";
        QTest::newRow("decoder: cancel") << 1 << "cancel" << "D1";
        QTest::newRow("decoder: typed, OK") << 1 << "type" << "Hall";
    }

    void renameBox()
    {
        QFETCH(int, tab);
        QFETCH(QString, action);
        QFETCH(QString, stored);
        // One wall and one decoder are stored whatever the row tests, so either tab has exactly
        // one line to edit.
        WallData wall = wall2x2(5, "W1");
        QCOMPARE(SQLiteDB::WallTable().insertOne(&wall), 0);
        QCOMPARE(storeDecoder(at(1), 11, "D1", 51, 1), 0);
        // The standard dialogs, modal, as the operator meets them.
        Prompt::install(nullptr);
        // The standard prompt is a matter of this test alone. The guard puts the scripted one back
        // even when a failed check returns early, so later tests do not wait for an operator.
        const auto restore = qScopeGuard([this] { Prompt::install(&m_prompt); });
        SettingLayout settings;
        settings.resize(1280, 800);
        settings.show();
        QVERIFY(QTest::qWaitForWindowExposed(&settings));
        QTabBar *bar = settings.tabs()->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tab).center());
        QTableWidget *table = tab == 0 ? settings.wallList()->table() : settings.decoderList()->table();
        QTRY_VERIFY(table->rowCount() > 0);
        auto *edit = table->cellWidget(0, tab == 0 ? 3 : 5)->findChild<QPushButton *>("editButton");
        QVERIFY(edit);

        // The two lists may bring up differently built boxes: one with a QDialogButtonBox, whose
        // buttons are found by role, and one with buttons named pushButton_2 to accept and
        // pushButton to cancel.
        auto buttonOf = [](QDialog *d, bool ok) -> QPushButton * {
            if (auto *box = d->findChild<QDialogButtonBox *>())
                return box->button(ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel);
            return d->findChild<QPushButton *>(ok ? "pushButton_2" : "pushButton");
        };
        ModalDriver driver(
            [&settings]() -> QDialog * {
                for (QDialog *d : settings.findChildren<QDialog *>())
                    if (d->isVisible())
                        return d;
                return nullptr;
            },
                           [&](QDialog *d) {
                               // A failed check returns from this lambda only, not from the test.
                               // The dialog is then left unanswered, and the driver's time limit
                               // closes it and reports it as forced.
                               QVERIFY(QTest::qWaitForWindowExposed(d->window()));
                               QWindow *window = d->window()->windowHandle();
                               if (action == "cancel") {
                                   clickThroughWindow(buttonOf(d, false));
                               } else if (action == "escape") {
                                   QTest::keyClick(window, Qt::Key_Escape);
                               } else {
                                   // Typing goes to the field: focus is there, the old name selected.
                                   for (const char c : QByteArray("Hall"))
                                       QTest::keyClick(window, c);
                                   clickThroughWindow(buttonOf(d, true));
                               }
                           });
        // May not return before the rename box is closed, which is why the driver is already
        // running and why its own limit, not the wait below, rescues a stuck box.
        QTest::mouseClick(edit, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(driver.done(), 60000);
        QVERIFY2(!driver.forced(), "the rename box took neither the click nor the key");
        const QString sql = tab == 0 ? "SELECT name FROM dp_wall" : "SELECT name FROM dp_output_id";
        QTRY_COMPARE(m_db->mainRows(sql), QStringList{stored});
        QCOMPARE(table->item(0, tab == 0 ? 1 : 4)->text(), stored);
        // A mask still visible would take later clicks in the window, so every one found in it has
        // to be hidden, whichever page it belongs to.
        for (const MaskWidget *mask : settings.findChildren<MaskWidget *>())
            QVERIFY(!mask->isVisible());
    }

    // ---- The version tables ----

    void versionTables()
    {
        // Ids and sort values run against each other here: D1 has id 11 and sort 2, D2 has id 12
        // and sort 1. The order of the rows therefore shows which of the two was used.
        QCOMPARE(storeDecoder(at(1), 11, "D1", 51, 2, "1.0.2"), 0);
        QCOMPARE(storeDecoder(at(2), 12, "D2", 99, 1, "2.1"), 0);
        QCOMPARE(storeEncoderNode(at(3), 31, 48, "3.0"), 0);
        QCOMPARE(storeEncoderNode(at(4), 41, 50, "4.0"), 0);
        QCOMPARE(storeSource("src-4a", "E4 first", at(4), 1), 0);
        QCOMPARE(storeSource("src-4b", "E4 second", at(4), 2), 0);
        VersionWidget versions;
        RXInfoWidget *rx = versions.decoderVersions();
        TXInfoWidget *tx = versions.encoderVersions();
        QVERIFY(versionsRead(versions));
        QCOMPARE(rx->table()->columnCount(), 6);
        QStringList headers;
        for (int c = 0; c < 6; ++c)
            headers << rx->table()->horizontalHeaderItem(c)->text();
        QCOMPARE(headers, (QStringList{"序号", "ID", "IP", "名称", "主板信息", "固件版本"}));
        // An unknown model shows the fallback; decoders in their list order.
        QCOMPARE(tableRows(rx->table()), (QStringList{"1|12|" + at(2) + "|D2|unknow-type|2.1",
                                                      "2|11|" + at(1) + "|D1|VX-D410|1.0.2"}));
        // A node without a source has an empty name; one with two sources two rows.
        QCOMPARE(tableRows(tx->table()),
                 (QStringList{"1|31|" + at(3) + "||VX-E400|3.0", "2|41|" + at(4) + "|E4 first|VX-E410|4.0",
                              "3|41|" + at(4) + "|E4 second|VX-E410|4.0"}));
        QCOMPARE(rx->table()->rowHeight(0), 48);
        QCOMPARE(rx->table()->item(0, 3)->textAlignment(), int(Qt::AlignCenter));

        // The first click sorts the decoders descending, the encoders ascending; the row
        // numbers move with their rows.
        emit rx->table()->horizontalHeader()->sectionClicked(1);
        // Ids descending put 12 before 11, which is the order the table had already; the next
        // click is the one that shows a change.
        QCOMPARE(tableRows(rx->table()).first(), "1|12|" + at(2) + "|D2|unknow-type|2.1");
        // The direction alternates per table and not per column: this first click on the IP column
        // is the table's second, so it sorts ascending and at(1) comes up, still carrying its row
        // number 2.
        emit rx->table()->horizontalHeader()->sectionClicked(2);
        QCOMPARE(tableRows(rx->table()).first(), "2|11|" + at(1) + "|D1|VX-D410|1.0.2");
        emit tx->table()->horizontalHeader()->sectionClicked(1);
        QCOMPARE(tableRows(tx->table()).first(), "1|31|" + at(3) + "||VX-E400|3.0");
        emit tx->table()->horizontalHeader()->sectionClicked(1);
        // The second click on the same column turns the encoders to descending, so id 31 moves
        // from the first row to the last.
        QCOMPARE(tableRows(tx->table()).last(), "1|31|" + at(3) + "||VX-E400|3.0");
    }

    // Showing "软件管理" reloads a table only while its change flag is set, and never
    // clears the flags.
    void softwareTabReloads()
    {
        QCOMPARE(storeDecoder(at(1), 11, "D1", 51, 1), 0);
        QCOMPARE(storeEncoderNode(at(3), 31, 48, "3.0"), 0);
        QCOMPARE(storeSource("src-3", "E3", at(3), 1), 0);
        SettingLayout settings;
        // The decoder list is read by the database thread.
        QTRY_VERIFY_WITH_TIMEOUT(!settings.decoderList()->listReading(), kHangGuardMs);
        QTabWidget *tabs = settings.tabs();
        QTableWidget *rx = settings.software()->decoderVersions()->table();
        QTableWidget *tx = settings.software()->encoderVersions()->table();

        // Changed behind the lists' back: no flag, no reload.
        QVERIFY(versionsRead(*settings.software()));
        // Written straight to the table, past the lists that set the change flags. The version
        // table must go on showing "D1" after the tab is opened.
        QCOMPARE(SQLiteDB::OutputTable().updateNodeNameByIP(at(1).toUtf8().constData(), "quiet"), 0);
        tabs->setCurrentIndex(4);
        QVERIFY(versionsRead(*settings.software()));
        QCOMPARE(rx->item(0, 3)->text(), QString("D1"));
        tabs->setCurrentIndex(1);

        // Renamed in the RX tab: the decoder table reloads, the encoder table not.
        settings.decoderList()->onRename(at(1), "Lobby");
        QVERIFY(UIData::instance()->getWallsChanged());
        // A silent change to the source while only the decoder flag is set: the encoder table
        // still reading "E3" afterwards shows that it was not reloaded along with the other.
        QCOMPARE(SQLiteDB::SourceTable().updateSourceName("src-3", "quiet"), 0);
        tabs->setCurrentIndex(4);
        QVERIFY(versionsRead(*settings.software()));
        QCOMPARE(rx->item(0, 3)->text(), QString("Lobby"));
        QCOMPARE(tx->item(0, 3)->text(), QString("E3"));
        // The flag must survive the reload, since other parts of the program may still have to
        // react to it.
        QVERIFY(UIData::instance()->getWallsChanged());

        tabs->setCurrentIndex(2);
        QVERIFY(versionsRead(*settings.software()));
        QTRY_VERIFY_WITH_TIMEOUT(!settings.encoderList()->listReading(), kHangGuardMs);
        settings.encoderList()->onRename("src-3", "Stage");
        tabs->setCurrentIndex(4);
        QVERIFY(versionsRead(*settings.software()));
        QCOMPARE(tx->item(0, 3)->text(), QString("Stage"));
    }

    // A page's settings pop-up lives on after it closes, while the page manager clears
    // the change flags: a decoder renamed in one opening shows its new name on
    // "软件管理" in the next.
    void softwareTabAfterReopening()
    {
        QCOMPARE(storeDecoder(at(1), 11, "D1", 51, 1), 0);
        PageManager manager;
        auto page = bigPage();
        QVERIFY(page);
        // The manager matters here: it is what clears the change flags when the settings close, so
        // the second opening finds them unset and the table has to learn of the rename in another
        // way.
        manager.addPage(page.get());
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
        page->slotOpenSetting();
        auto *settings = page->findChild<SettingLayout *>();
        QVERIFY(settings);
        QTableWidget *versions = settings->software()->decoderVersions()->table();
        QTabBar *bar = settings->tabs()->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(4).center());
        QVERIFY(versionsRead(*settings->software()));
        QCOMPARE(versions->item(0, 3)->text(), QString("D1"));

        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
        // Fills the standard input box before the scripted answer accepts it. Dialogs of another
        // type are left alone by the cast.
        m_prompt.look = [](QDialog *d) {
            if (auto *input = qobject_cast<QInputDialog *>(d))
                input->setTextValue("Lobby");
        };
        m_prompt.answers = {DialogPrompt::Answer{{}, QString(), true}};
        QTRY_VERIFY_WITH_TIMEOUT(!settings->decoderList()->listReading(), kHangGuardMs);
        QTableWidget *decoders = settings->decoderList()->table();
        // The pop-up has the page's size: the row's buttons come into view first.
        decoders->scrollTo(decoders->model()->index(0, 5));
        auto *edit = decoders->cellWidget(0, 5)->findChild<QPushButton *>("editButton");
        QVERIFY(edit);
        QTRY_VERIFY(edit->isVisible());
        edit->click();
        QTRY_COMPARE(m_db->mainRows("SELECT name FROM dp_output_id"), QStringList{"Lobby"});
        m_prompt.look = nullptr;
        QTest::mouseClick(settings->exitButton(), Qt::LeftButton);
        QTRY_VERIFY(settings->isHidden());
        // The page manager has reacted and cleared the flags.
        QVERIFY(!UIData::instance()->getWallsChanged());

        page->slotOpenSetting();
        // The second opening must bring back the same object; with a newly built one the table
        // would be read afresh and the check below would prove nothing.
        QCOMPARE(page->findChild<SettingLayout *>(), settings);
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(4).center());
        QVERIFY(versionsRead(*settings->software()));
        QCOMPARE(versions->item(0, 3)->text(), QString("Lobby"));
    }

    // ---- The serial port page ----

    void serialDefaultsAndReopen()
    {
        for (int i = 1; i <= 3; ++i)
            QCOMPARE(storeDecoder(at(i), 10 + i, qPrintable(QString("D%1").arg(i)), 51, i), 0);
        FakeNode d1(at(1)), d2(at(2)), d3(at(3));
        for (FakeNode *n : {&d1, &d2, &d3})
            QVERIFY(n->listenCommands());
        MoreSettingForm form;
        form.show();
        // Guarded, because the back button destroys the page later on; the pointer turning null is
        // the signal that a new one can be opened.
        QPointer<NodeSerialForm> page = openEntry<NodeSerialForm>(&form, 1);
        QVERIFY(page);
        QCOMPARE(page->findChild<QLabel *>("titleLabel")->text(), QString("串口参数设置"));
        QCOMPARE(comboItems(page->findChild<QComboBox *>("uart_id")), QStringList{"RS232"});
        QCOMPARE(comboItems(page->findChild<QComboBox *>("parity")), (QStringList{"无", "奇校验", "偶校验"}));
        QCOMPARE(page->records().size(), 1);
        check(page, 0);
        check(page, 1);
        // Created before the click, so a submit signal sent during the click itself is counted too
        // and the wait does not miss it.
        QSignalSpy submitted(page.data(), &NodeSubPage::signalSubmit);
        page->findChild<QPushButton *>("applyButton")->click();
        QVERIFY(submitted.wait(3000));
        // QJsonObject keeps its keys sorted, so the text is stable: cmd before uarts, and baudrate
        // to stopbit in alphabetical order.
        const QString defaults =
            R"({"cmd":"setuart","uarts":[{"baudrate":115200,"datawidth":8,"id":0,"parity":0,"stopbit":1}]})";
        for (FakeNode *n : {&d1, &d2}) {
            QVERIFY(n->waitCommands(1));
            QCOMPARE(received(*n), QStringList{defaults});
        }

        // 9600, then back: a new opening starts from 115200 again.
        page->findChild<QComboBox *>("baudrate")->setCurrentText("9600");
        // The selector writes the record at once, without an apply, so the later return to 115200
        // shows that a new page does not take over the old record.
        QCOMPARE(page->records().first().baudrate, 9600);
        page->findChild<QPushButton *>("backButton")->click();
        QTRY_VERIFY(page.isNull());
        page = openEntry<NodeSerialForm>(&form, 1);
        QVERIFY(page);
        QCOMPARE(page->findChild<QComboBox *>("baudrate")->currentText(), QString("115200"));
        check(page, 0);
        QSignalSpy again(page.data(), &NodeSubPage::signalSubmit);
        page->findChild<QPushButton *>("applyButton")->click();
        QVERIFY(again.wait(3000));
        QVERIFY(d1.waitCommands(2));
        QCOMPARE(received(d1).last(), defaults);
        int seen2 = 0;
        int seen3 = 0;
        // The count covers both openings: D2 was ticked in the first and not in the second, so one
        // command in all shows that ticks are not carried over. D3 was never ticked and must have
        // received nothing.
        QCOMPARE(commandsUntilFence(d2, &seen2).size(), 1);
        QCOMPARE(commandsUntilFence(d3, &seen3), QStringList());
    }

    // Every selector writes the selected port's record; showing the record writes nothing.
    void serialRecordFollowsSelectors()
    {
        MoreSettingForm form;
        form.show();
        auto *page = openEntry<NodeSerialForm>(&form, 1);
        QVERIFY(page);
        // Each value differs from the defaults 8, 1, 0 and 115200 of a new page, so a selector
        // that failed to write its field would show up in the comparison.
        page->findChild<QComboBox *>("dataCount")->setCurrentText("7");
        page->findChild<QComboBox *>("stopbit")->setCurrentText("2");
        page->findChild<QComboBox *>("parity")->setCurrentIndex(1);
        page->findChild<QComboBox *>("baudrate")->setCurrentText("57600");
        const UartAttr r = page->records().first();
        QCOMPARE((QList<int>{r.id, r.baudrate, r.datawidth, r.stopbit, r.parity}), (QList<int>{0, 57600, 7, 2, 1}));
        // Showing the port fills the four selectors again. If that wrote back to the record, a
        // selector not yet filled could overwrite a stored value, so all four are compared once
        // more.
        page->onUartIndexChange(0);
        const UartAttr s = page->records().first();
        QCOMPARE((QList<int>{s.baudrate, s.datawidth, s.stopbit, s.parity}), (QList<int>{57600, 7, 2, 1}));
        QCOMPARE(page->findChild<QComboBox *>("parity")->currentIndex(), 1);
    }

    // ---- The display power page ----

    void hexFormatting_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("odd digits") << "12345" << "12 34 5";
        QTest::newRow("pairs") << "aabbcc" << "aa bb cc";
        // Only hex digits remain, A b c D 1, and are then grouped in pairs; the spaces and marks
        // that were typed play no part in the grouping.
        QTest::newRow("case kept, others dropped") << "Ab-c:D g1 " << "Ab cD 1";
    }
    void hexFormatting()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        MoreSettingForm form;
        form.show();
        auto *page = openEntry<SerialCmdOnForm>(&form, 0);
        QVERIFY(page);
        // Keys arrive one at a time, so the text is regrouped after each one and the cursor has to
        // stay at the end, or the next digit would land in the middle.
        for (QLineEdit *edit : {page->onEdit(), page->offEdit()}) {
            QTest::keyClicks(edit, typed);
            QCOMPARE(edit->text(), shown);
        }
        // ASCII leaves the texts as typed; a text already there stays until it changes.
        page->modeSelector()->setCurrentIndex(1);
        QCOMPARE(page->mode(), 1);
        page->onEdit()->clear();
        QTest::keyClicks(page->onEdit(), typed);
        QCOMPARE(page->onEdit()->text(), typed);
        // Holds the text grouped in HEX mode: switching the mode does not rewrite the field.
        QCOMPARE(page->offEdit()->text(), shown);
    }

    void powerApply_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("on");
        QTest::addColumn<QString>("off");
        // An empty text means refused, which differs from the row "0||" that an empty on text
        // stores.
        QTest::addColumn<QString>("row"); // "type|on|off"; empty: refused
        QTest::newRow("HEX pairs") << 0 << "aabbcc" << "" << "0|aa bb cc|";
        QTest::newRow("HEX three digits refused") << 0 << "123" << "" << "";
        // The same three digits that are refused as on text are stored as off text, in their
        // grouped form "12 3": just the on text decides about refusal.
        QTest::newRow("HEX three digits as off text") << 0 << "12" << "123" << "0|12|12 3";
        QTest::newRow("ASCII four refused") << 1 << "abcd" << "x" << "";
        QTest::newRow("ASCII five stored") << 1 << "a b c" << "OFF!" << "1|a b c|OFF!";
        // Spaces typed in ASCII mode count as characters, so "a b c" has five and is stored
        // unchanged, while the four characters "abcd" are refused.
        QTest::newRow("empty on text") << 0 << "" << "" << "0||";
        QTest::newRow("ASCII 300 cut to 255") << 1 << QString(300, 'x') << "" << "1|" + QString(255, 'x') + "|";
    }
    void powerApply()
    {
        QFETCH(int, mode);
        QFETCH(QString, on);
        QFETCH(QString, off);
        QFETCH(QString, row);
        QCOMPARE(storeDecoder(at(1), 11, "D1", 51, 1), 0);
        QCOMPARE(storeDecoder(at(2), 12, "D2", 51, 2), 0);
        // An earlier row of the other kind for D1: a refused apply must leave it as it is, an
        // accepted one must replace it, not add a second. D2 has none and must not get one, as it
        // is not ticked.
        QCOMPARE(m_db->mainExec("INSERT INTO dp_node_cmd (ip, on_cmd, off_cmd, type) VALUES ('" + at(1) +
                                "', 'old on', 'old off', 1)"),
                 0);
        MoreSettingForm form;
        form.show();
        auto *page = openEntry<SerialCmdOnForm>(&form, 0);
        QVERIFY(page);
        QCOMPARE(page->findChild<QLabel *>("titleLabel")->text(), QString("开/关机指令"));
        page->modeSelector()->setCurrentIndex(mode);
        QTest::keyClicks(page->onEdit(), on);
        QTest::keyClicks(page->offEdit(), off);
        check(page, 0);
        QSignalSpy submitted(page, &NodeSubPage::signalSubmit);
        page->findChild<QPushButton *>("applyButton")->click();
        // Joins the columns into one text for comparison. In SQL a NULL in any of them makes the
        // whole text NULL, so an empty command has to be stored as an empty string for "0||" to
        // match.
        const QString rows = "SELECT ip || '|' || type || '|' || on_cmd || '|' || off_cmd FROM dp_node_cmd ORDER BY ip";
        if (row.isEmpty()) {
            QTRY_COMPARE(m_prompt.shown, QStringList{"提示|开机命令不正确"});
            QCOMPARE(submitted.count(), 0);
            QCOMPARE(m_db->mainRows(rows), QStringList{at(1) + "|1|old on|old off"});
        } else {
            QVERIFY(submitted.wait(3000));
            QCOMPARE(m_db->mainRows(rows), QStringList{at(1) + "|" + row});
            QVERIFY(m_prompt.shown.isEmpty());
        }
    }

    // A second apply replaces the row; unchecked decoders keep theirs.
    void powerApplyTwice()
    {
        QCOMPARE(storeDecoder(at(1), 11, "D1", 51, 1), 0);
        QCOMPARE(storeDecoder(at(2), 12, "D2", 51, 2), 0);
        MoreSettingForm form;
        form.show();
        auto *page = openEntry<SerialCmdOnForm>(&form, 0);
        QVERIFY(page);
        page->findChild<QPushButton *>("allButton")->click();
        QTRY_COMPARE(page->checkedIps().size(), 2);
        QSignalSpy submitted(page, &NodeSubPage::signalSubmit);
        // Typed in HEX mode, so "0102" is stored as "01 02" for both decoders.
        QTest::keyClicks(page->onEdit(), "0102");
        page->findChild<QPushButton *>("applyButton")->click();
        QVERIFY(submitted.wait(3000));
        // Unticks the second decoder, as allButton had ticked both; the next apply reaches the
        // first one alone.
        check(page, 1);
        page->onEdit()->clear();
        QTest::keyClicks(page->onEdit(), "ff");
        page->findChild<QPushButton *>("applyButton")->click();
        QVERIFY(submitted.wait(3000));
        QCOMPARE(m_db->mainRows("SELECT ip || '|' || on_cmd FROM dp_node_cmd ORDER BY ip"),
                 (QStringList{at(1) + "|ff", at(2) + "|01 02"}));
    }

    // ---- The logo page ----

    void logoPage()
    {
        // The program's path is relative to the working directory. The test makes it absolute for
        // its own access, but compares the preview's path with the relative form.
        const QString logo = QDir::current().absoluteFilePath(LogoForm::logoPath());
        QVERIFY(QDir().mkpath(QFileInfo(logo).absolutePath()));
        // A size and colour unlike the result of choosing a picture, 320 x 90 and red, so old and
        // new logo cannot be mistaken for each other.
        QImage old(64, 18, QImage::Format_RGB32);
        old.fill(Qt::blue);
        QVERIFY(old.save(logo, "JPG"));
        const QByteArray oldHash = fileHash(logo);
        const QString picture = m_env->path("big.png");
        QImage big(1920, 1080, QImage::Format_RGB32);
        big.fill(Qt::red);
        QVERIFY(big.save(picture, "PNG"));
        const QString notPicture = m_env->path("x.png");
        QVERIFY(writeFile(notPicture, "not a picture"));

        MoreSettingForm form;
        form.show();
        form.onSetLogoData();
        auto *page = qobject_cast<LogoForm *>(form.subPage(MoreSettingForm::Logo));
        QVERIFY(page);
        QCOMPARE(page->findChild<QLabel *>("titleLabel")->text(), QString("设置logo"));
        QVERIFY(!page->checkList());
        QCOMPARE(page->picture().size(), QSize(64, 18));
        QCOMPARE(page->preview()->imagePath(), LogoForm::logoPath());
        QSignalSpy submitted(page, &NodeSubPage::signalSubmit);
        auto *apply = page->findChild<QPushButton *>("applyButton");
        auto *choose = page->findChild<QPushButton *>("chooseButton");

        // Applying without a choice rewrites nothing.
        apply->click();
        QVERIFY(submitted.wait(3000));
        QCOMPARE(fileHash(logo), oldHash);

        // A file that is no picture changes nothing.
        m_prompt.fileAnswer = notPicture;
        choose->click();
        QTRY_COMPARE(m_prompt.fileDialogs.size(), 1);
        QCOMPARE(m_prompt.fileDialogs.first(),
                 "选择图片|" + QDir::homePath() + "|" + Prompt::pictureFilter());
        QVERIFY(!page->changed());
        QCOMPARE(page->picture().size(), QSize(64, 18));
        apply->click();
        QVERIFY(submitted.wait(3000));
        QCOMPARE(fileHash(logo), oldHash);

        // A 1920 x 1080 picture becomes a 320 x 90 JPEG.
        m_prompt.fileAnswer = picture;
        choose->click();
        QTRY_VERIFY(page->changed());
        // Stretched to the fixed size without keeping proportions: 1920 shrinks to a sixth, 1080
        // to a twelfth.
        QCOMPARE(page->picture().size(), QSize(320, 90));
        QCOMPARE(page->preview()->picture().size(), QSize(320, 90));
        // Choosing changes the page and its preview only; the file is written when the choice is
        // applied.
        QCOMPARE(fileHash(logo), oldHash);
        apply->click();
        QVERIFY(submitted.wait(3000));
        QImageReader reader(logo);
        QCOMPARE(reader.format(), QByteArray("jpeg"));
        const QImage written = reader.read();
        QCOMPARE(written.size(), QSize(320, 90));
        // JPEG is lossy, so the middle pixel is tested against a threshold and not for pure red.
        QVERIFY(qRed(written.pixel(160, 45)) > 200);
        QVERIFY(page->isVisible());
    }

    // A picture whose header claims more than is ever decoded (a side over 16384 pixels,
    // 3.6 GB for 30000 x 30000) is refused from its header with the picture message:
    // nothing decoded, nothing changed.
    void logoPictureClaimingTooMuch_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("30000 x 30000") << 30000 << 30000;
        // Would take just 16 * 16385 * 4 bytes, about 1 MB, so it is the length of the side that
        // refuses this one and not the memory needed.
        QTest::newRow("16 x 16385") << 16 << 16385;
    }
    void logoPictureClaimingTooMuch()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        const QString logo = QDir::current().absoluteFilePath(LogoForm::logoPath());
        QVERIFY(QDir().mkpath(QFileInfo(logo).absolutePath()));
        QImage old(64, 18, QImage::Format_RGB32);
        old.fill(Qt::blue);
        QVERIFY(old.save(logo, "JPG"));
        const QString claims = m_env->path("claims.jpg");
        const QByteArray bytes = jpegClaiming(width, height);
        QVERIFY(!bytes.isEmpty());
        QVERIFY(writeFile(claims, bytes));

        MoreSettingForm form;
        form.show();
        form.onSetLogoData();
        auto *page = qobject_cast<LogoForm *>(form.subPage(MoreSettingForm::Logo));
        QVERIFY(page);
        m_prompt.fileAnswer = claims;
        // Measured right before the click: first the present size, then the peak is reset, so the
        // growth found afterwards belongs to handling this one file.
        const qint64 residentBefore = residentKb();
        const bool measured = resetPeakResident();
        page->findChild<QPushButton *>("chooseButton")->click();
        QTRY_COMPARE(m_prompt.shown, QStringList{"提示|加载底图失败，图片分辨率过大或者图片异常"});
        if (measured && kResidentSizeMeaningful) {
            const qint64 grownKb = peakResidentKb() - residentBefore;
            // The limit of 200 MB lies far from both outcomes: reading a header takes next to
            // nothing, decoding 30000 x 30000 at four bytes a pixel about 3.5 million kB.
            QVERIFY2(grownKb < 200 * 1024, qPrintable(QString::number(grownKb)));
        }
        QVERIFY(!page->changed());
        QCOMPARE(page->picture().size(), QSize(64, 18));
    }

    // The stored logo is a file a project package can replace: one whose header claims
    // 30000 x 30000 is not decoded when the page opens (one log line, though the page and
    // its preview both read it); the page shows no logo, and a chosen picture still goes.
    void storedLogoClaimingTooMuch()
    {
        const QString logo = QDir::current().absoluteFilePath(LogoForm::logoPath());
        QVERIFY(QDir().mkpath(QFileInfo(logo).absolutePath()));
        QVERIFY(writeFile(logo, jpegClaiming(30000, 30000)));
        const QString picture = m_env->path("small.png");
        QImage small(32, 9, QImage::Format_RGB32);
        small.fill(Qt::red);
        QVERIFY(small.save(picture, "PNG"));

        // Held by pointer so that the capture can end before the qInfo line further down, which is
        // meant for the test's output.
        QScopedPointer<LogCapture> log(new LogCapture);
        const qint64 residentBefore = residentKb();
        const bool measured = resetPeakResident();
        MoreSettingForm form;
        form.onSetLogoData();
        auto *page = qobject_cast<LogoForm *>(form.subPage(MoreSettingForm::Logo));
        QVERIFY(page);
        // Minus one stands for a peak that could not be reset, and so not measured; the limit
        // check below skips it.
        const qint64 grownKb = measured ? peakResidentKb() - residentBefore : -1;
        QVERIFY(page->picture().isNull());
        QVERIFY(page->preview()->picture().isNull());
        QCOMPARE(log->count("picture not shown, its header claims 30000 x 30000 pixels:"), 1);
        log.reset();
        qInfo("opening the logo page with a stored 30000 x 30000 claim: peak +%lld kB", grownKb);
        if (grownKb >= 0 && kResidentSizeMeaningful)
            QVERIFY2(grownKb < 200 * 1024, qPrintable(QString::number(grownKb)));
        m_prompt.fileAnswer = picture;
        page->onOpenFile();
        QVERIFY(page->changed());
        // Small pictures are enlarged to the same fixed size, here tenfold in both directions from
        // 32 x 9.
        QCOMPARE(page->picture().size(), QSize(320, 90));
    }

    // A write cut short (here by a file size limit) keeps the old logo whole, and leaves
    // no half-written file behind.
    void logoFailedWriteKeepsOld()
    {
        const QString logo = QDir::current().absoluteFilePath(LogoForm::logoPath());
        const QString folder = QFileInfo(logo).absolutePath();
        QVERIFY(QDir().mkpath(folder));
        // No picture at all, which does not matter here: the test compares bytes, and the page
        // takes its new content from the chosen file.
        QVERIFY(writeFile(logo, "old logo bytes"));
        // Noise, so the JPEG is far larger than the limit below.
        const QString picture = m_env->path("noise.png");
        QImage noise(1920, 1080, QImage::Format_RGB32);
        // A fixed start value gives the same noise in every run. The unsigned product wraps round
        // by design, and the shift drops the lowest bits, which repeat quickly in this kind of
        // generator.
        quint32 seed = 7;
        for (int y = 0; y < noise.height(); ++y)
            for (int x = 0; x < noise.width(); ++x) {
                seed = seed * 1664525u + 1013904223u;
                noise.setPixel(x, y, seed >> 8);
            }
        QVERIFY(noise.save(picture, "PNG"));

        MoreSettingForm form;
        form.onSetLogoData();
        auto *page = qobject_cast<LogoForm *>(form.subPage(MoreSettingForm::Logo));
        QVERIFY(page);
        m_prompt.fileAnswer = picture;
        page->onOpenFile();
        QVERIFY(page->changed());

        struct rlimit saved;
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        // Going over the file size limit raises SIGXFSZ, which would end the process by default.
        // Ignored, it turns into a write that fails, which is the case to be tested.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = saved;
        // Lowers the soft limit only. The hard limit stays as it was, so the process may raise the
        // soft one again afterwards.
        small.rlim_cur = 2048;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        page->onSubmit();
        // Limit and handler are restored before any check, as a failing check returns at once and
        // the whole process, its log included, would keep the 2048 byte limit.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);

        QFile f(logo);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("old logo bytes"));
        // Hidden files are listed too, so a temporary file whose name starts with a dot would be
        // found next to logo.jpg.
        QCOMPARE(QDir(folder).entryList({"logo*", ".logo*"}, QDir::Files | QDir::Hidden), QStringList{"logo.jpg"});
    }

    // ---- Pictures ----

    void configDialogShot()
    {
        useCards({card("eth0", {"127.0.0.5"}), card("eth1", {"127.0.0.6"})});
        QCOMPARE(storeDecoder(at(1), 11, "D1", 51, 1), 0);
        ConfigDlg dialog;
        dialog.resize(1920, 1080);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        SettingLayout *settings = dialog.settings();
        QCOMPARE(settings->size(), QSize(1920, 1080));
        QCOMPARE(settings->tabs()->tabBar()->count(), 5);
        QVERIFY(settings->nicSelector()->isVisible());
        QCOMPARE(settings->nicSelector()->comboBox()->currentText(), QString("127.0.0.5"));
        QVERIFY(settings->exitButton()->isVisible());
        QVERIFY(keepArtifact(dialog.grab().toImage(), "configdlg.png"));

        // The maintenance tab has to be in front before openEntry clicks into its menu, since the
        // page is expected to be visible and laid out for the picture.
        settings->tabs()->setCurrentIndex(3);
        auto *serial = openEntry<NodeSerialForm>(settings->maintenance(), 1);
        QVERIFY(serial);
        flushEvents();
        // An opened entry covers the whole maintenance area, menu included, so the picture shows
        // the page alone inside the tab.
        QCOMPARE(serial->geometry(), settings->maintenance()->rect());
        QVERIFY(serial->width() > 1500);
        QVERIFY(keepArtifact(dialog.grab().toImage(), "configdlg-serial.png"));
    }

    void pageSettingsShot()
    {
        useCards({card("eth0", {"127.0.0.5"})});
        auto page = bigPage();
        QVERIFY(page);
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
        page->slotOpenSetting();
        auto *settings = page->findChild<SettingLayout *>();
        QVERIFY(settings && settings->isVisible());
        // The page fits its 1920 x 1080 design to the screen; the pop-up takes the page's size.
        QCOMPARE(settings->geometry(), QRect(0, 0, page->pageWidth(), page->pageHeight()));
        QCOMPARE(settings->tabs()->count(), 5);
        QCOMPARE(settings->nicSelector()->comboBox()->currentText(), QString("127.0.0.5"));
        flushEvents();
        QVERIFY(keepArtifact(page->grab().toImage(), "page-settings.png"));
        settings->tabs()->setCurrentIndex(3);
        auto *power = openEntry<SerialCmdOnForm>(settings->maintenance(), 0);
        QVERIFY(power);
        flushEvents();
        QCOMPARE(power->geometry(), settings->maintenance()->rect());
        // Typed so that the kept picture shows the grouping into "aa bb cc".
        QTest::keyClicks(power->onEdit(), "aabbcc");
        QVERIFY(keepArtifact(page->grab().toImage(), "settings-power.png"));
    }

    // ---- From a page to the decoders ----

    // "高级设置" → "设置RS232通信参数" → even parity, 2 stop bits → "应用" with two decoders
    // checked: both fake decoders receive the parameters.
    void serialFromThePage()
    {
        QCOMPARE(storeDecoder(at(1), 11, "D1", 51, 1), 0);
        QCOMPARE(storeDecoder(at(2), 12, "D2", 51, 2), 0);
        QCOMPARE(storeDecoder(at(3), 13, "D3", 51, 3), 0);
        FakeNode d1(at(1)), d2(at(2)), d3(at(3));
        for (FakeNode *n : {&d1, &d2, &d3})
            QVERIFY(n->listenCommands());
        auto page = bigPage();
        QVERIFY(page);
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
        page->slotOpenSetting();
        auto *settings = page->findChild<SettingLayout *>();
        QVERIFY(settings);
        QTabBar *bar = settings->tabs()->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(3).center());
        QCOMPARE(settings->tabs()->currentWidget(), settings->maintenance());
        flushEvents();
        auto *serial = openEntry<NodeSerialForm>(settings->maintenance(), 1);
        QVERIFY(serial);
        QTRY_VERIFY(serial->isVisible());
        // Chooses by the visible text, as an operator would. A text that is missing gives index
        // -1, which clears the selection, so the command below would not match.
        auto choose = [](QComboBox *combo, const QString &text) { combo->setCurrentIndex(combo->findText(text)); };
        choose(serial->findChild<QComboBox *>("parity"), "偶校验");
        choose(serial->findChild<QComboBox *>("stopbit"), "2");
        check(serial, 0);
        check(serial, 1);
        QTest::mouseClick(serial->findChild<QPushButton *>("applyButton"), Qt::LeftButton);
        const QString expected =
            R"({"cmd":"setuart","uarts":[{"baudrate":115200,"datawidth":8,"id":0,"parity":2,"stopbit":2}]})";
        for (FakeNode *n : {&d1, &d2}) {
            QVERIFY(n->waitCommands(1));
            QCOMPARE(received(*n), QStringList{expected});
            // Reads the values back from the parsed message as well: "偶校验", the third entry of the
            // parity list, travels as 2.
            const QJsonObject uart = n->commands().first().json().value("uarts").toArray().first().toObject();
            QCOMPARE(uart.value("parity").toInt(), 2);
            QCOMPARE(uart.value("stopbit").toInt(), 2);
        }
        int seen3 = 0;
        // Shows that the third decoder, listed but not ticked, received no command at all.
        QCOMPARE(commandsUntilFence(d3, &seen3), QStringList());
        // Leaving the settings closes the pop-up.
        QTest::mouseClick(settings->exitButton(), Qt::LeftButton);
        QVERIFY(settings->isHidden());
    }
};

VELSTRO_ISOLATED_TEST_MAIN(TestSettingsWindow, QApplication)
#include "tst_settingswindow.moc"
