// The matrix management dialog, the node list dialog and their opener on the wall list:
// matrices created under the record rules and the place rule, deleted with their plan
// ended and their outputs (fake decoders on 127.0.85.41-.44, UDP 6004) told by the two
// binary frames, database failures reported, and the outputs listed with the
// state the node poller found (fake decoders answering its on-line check on UDP 7000).
#include "core/globaldata.h"
#include "core/uidata.h"
#include "db/matrixoutputtable.h"
#include "db/matrixtable.h"
#include "db/outputtable.h"
#include "db/placetable.h"
#include "matrix/matrixbackgrounddlg.h"
#include "net/devsmantain.h"
#include "scenes/pollmanager.h"
#include "wallsetup/addmatrixnodedlg.h"
#include "wallsetup/genmatrixwalldlg.h"
#include "wallsetup/outputwidget.h"
#include "widgets/statecolors.h"

#include "artifacts.h"
#include "commandfence.h"
#include "dbtestutil.h"
#include "dialogprompt.h"
#include "fakenode.h"
#include "grabprobe.h"
#include "hangguard.h"
#include "netns.h"
#include "settingsfixture.h"
#include "tempdb.h"
#include "wallrows.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTableWidget>
#include <QtTest>

#include <cstring>
#include <memory>

namespace {

// The host number does triple duty in these tests: 41 picks the address here, is the node id
// handed to storeOutput and is the key of the fake in m_nodes.
QString at(int host)
{
    return FakeNode::address(FakeNodeBlock::MatrixManagement, host);
}

// The state texts' colours, one pair for every node table.
const QColor kOnline = kOnlineTextColor;
const QColor kOffline = kOfflineTextColor;

// deleteMatrix() expects both frames, six bytes each, at every bound output, kFrameA as the first
// datagram and kFrameB as the second.
const QByteArray kFrameA = QByteArray::fromHex("F5110001005F");
const QByteArray kFrameB = QByteArray::fromHex("F5030701005F");

// Writes the row through the table class, past the dialog and its rules, so a test can start from
// any stored state. Fields not set here, such as the sort, stay zero from the memset. The return
// value is that of insertOne, which the tests expect to be 0.
int storeMatrix(int id, const char *name, int audioMode = 0, int protocol = 0)
{
    MatrixInfo matrix;
    std::memset(&matrix, 0, sizeof matrix);
    matrix.id = id;
    // Copying one byte less than the field holds keeps the zero that memset put in the last byte,
    // so a name that is too long is cut but still terminated.
    std::strncpy(matrix.name, name, sizeof matrix.name - 1);
    matrix.row = 3;
    matrix.col = 3;
    matrix.audio_mode = audioMode;
    matrix.protocol = protocol;
    return SQLiteDB::MatrixTable().insertOne(matrix);
}

// A decoder node with its output bound to the matrix.
int storeOutput(int matrixId, const QString &ip, int id, int state, int hz, int sort)
{
    OutputNode node;
    std::memset(&node, 0, sizeof node);
    std::strncpy(node.ip, ip.toLatin1().constData(), sizeof node.ip - 1);
    node.id = id;
    node.dev_type = 2;
    node.dev_model = 53;
    node.width = 1920;
    node.height = 1080;
    node.state = state;
    node.hz = hz;
    node.sort = sort;
    // The node row goes in first. If that fails its code is returned at once and no binding is
    // written, so a binding never stands without its node.
    if (int rc = SQLiteDB::OutputTable().insertNode(node))
        return rc;
    MatrixOutputInfo output;
    std::memset(&output, 0, sizeof output);
    output.wall_id = matrixId;
    // Taken from node.ip and not from the argument, so that both rows carry exactly the same text
    // and can be matched by address.
    std::strcpy(output.ip, node.ip);
    return SQLiteDB::MatrixOutputTable().bindOne(output);
}

// Stores a place with just an id and a name. placeRule() uses it to decide how many places exist
// before the dialog creates a matrix.
int storePlace(int id, const char *name)
{
    PlaceInfo place;
    std::memset(&place, 0, sizeof place);
    place.id = id;
    std::strncpy(place.name, name, sizeof place.name - 1);
    return SQLiteDB::PlaceTable().insertOne(place);
}

// Gives the texts in list order, so one comparison checks which matrices are listed and also where
// a new or restored icon ended up.
QStringList iconNames(GenMatrixWallDlg &dlg)
{
    QStringList out;
    for (int i = 0; i < dlg.listWidget()->count(); ++i)
        out << dlg.listWidget()->item(i)->text();
    return out;
}

} // namespace

// Runs each case against the fixture's database, with a prompt object that records messages and
// dialogs and answers them. A test that needs rows stores them before it builds a dialog, because
// the dialog lists the stored matrices when it is constructed. Results are then checked from
// several sides: the icons, the changed flag, the rows read back by SQL and, for deletes, the
// datagrams the fake decoders received.
class TestGenMatrixWallDlg : public QObject
{
    Q_OBJECT

    SettingsFixture m_fx;
    // Fakes that listen for commands, by host number. They live until cleanup(), unlike the fakes
    // of pollOnce(), which are gone when that call returns.
    std::map<int, std::unique_ptr<FakeNode>> m_nodes;

    // Reads the main database directly, so a check does not depend on what the dialog believes.
    // Each row is compared as one string, which is why queries over several columns join them in
    // SQL: id 1 with its name comes back as "1|场所_1".
    QStringList rows(const QString &sql) const { return m_fx.db->mainRows(sql); }
    QStringList messages()
    {
        // Pending events run first so that a message still queued is counted. The record is then
        // emptied, so the next call returns just what was shown since this one; an empty second
        // result proves nothing more was reported.
        QCoreApplication::processEvents();
        const QStringList shown = m_fx.prompt->shown;
        m_fx.prompt->shown.clear();
        return shown;
    }
    void addNode(int n)
    {
        // The fake enters the map after it has started listening. A failed QVERIFY leaves this
        // helper alone, not the calling test, though the test is still marked as failed.
        auto node = std::make_unique<FakeNode>(at(n));
        QVERIFY(node->listenCommands());
        m_nodes[n] = std::move(node);
    }
    // One whole cycle of the program's node poller over the stored decoders; fake nodes
    // on the hosts listed answer its on-line check, the others stay silent.
    bool pollOnce(std::initializer_list<int> answering)
    {
        // Local on purpose: the sockets close on return, so a second call in the same test can
        // take the same address again, as nodeListShowsPolledState() does with host 43.
        std::vector<std::unique_ptr<FakeNode>> nodes;
        for (int host : answering) {
            nodes.push_back(std::make_unique<FakeNode>(at(host)));
            // A fake that cannot listen gives false before the poller is touched, so there is
            // nothing to stop or disconnect on this path.
            if (!nodes.back()->listenBinary())
                return false;
            nodes.back()->setBinaryAnswering(true);
        }
        DevsMantain *poller = DevsMantain::instance();
        bool finished = false;
        // Connected before the poll starts, so the end of the cycle cannot be missed. With this
        // object as context the lambda runs in the test's thread, while qWaitFor turns the event
        // loop.
        const QMetaObject::Connection done =
            connect(poller, &DevsMantain::updateDevsState, this, [&finished](QVector<DevNetState> &) { finished = true; });
        // The list is read again on every call, so decoders the test has just stored take part in
        // the cycle. It has to be loaded before the poll is started.
        poller->loadNodeList(-1);
        poller->startStatePoll();
        const bool ok = QTest::qWaitFor([&finished] { return finished; }, 60000);
        // Reached after a timeout as well as after a finished cycle. The poller outlives this
        // call, so it must be stopped, and the lambda must be disconnected because it holds a
        // reference to a local variable.
        poller->stopStatePoll();
        disconnect(done);
        return ok;
    }
    // Fills the form and creates.
    static void create(GenMatrixWallDlg &dlg, const QString &id, const QString &name)
    {
        // Widgets are looked up by object name, so renaming one breaks these tests. Rows, columns
        // and both combo boxes are left as they are; a caller that wants other values sets them
        // first. click() runs the handler before it returns, so the outcome can be checked
        // straight away.
        dlg.findChild<QLineEdit *>("matrixID")->setText(id);
        dlg.findChild<QLineEdit *>("matrixName")->setText(name);
        dlg.findChild<QPushButton *>("addBtn")->click();
    }

private slots:
    void initTestCase()
    {
        useSourceTexts();
        // The background dialog's online check searches from this address.
        GlobalData::instance()->setSelectedLocalIp(QStringLiteral("127.0.0.1"));
    }
    void init()
    {
        // Qt Test calls this before every test and every data row, and skips the test function
        // when it fails, so no case runs on a half-built fixture.
        QVERIFY(m_fx.setUp());
    }
    void cleanup()
    {
        // The poller is a single object shared by all tests. Without this, decoders polled in one
        // test would still be known in the next, and nodeList() relies on nothing having been
        // polled. The fakes go next and the database last.
        DevsMantain::instance()->clearNodeList();
        m_nodes.clear();
        QVERIFY(m_fx.tearDown());
    }

    // The form, the combo entries and their first choices, and one icon per stored
    // matrix with its item data, the first selected.
    void formAndIcons()
    {
        QCOMPARE(storeMatrix(2, "Hall", 1, 1), 0);
        QCOMPARE(storeMatrix(9, "Lobby", 0, 255), 0);
        GenMatrixWallDlg dlg;
        QCOMPARE(dlg.windowTitle(), QStringLiteral("管理矩阵"));
        QCOMPARE(dlg.size(), QSize(1120, 640));
        QCOMPARE(dlg.minimumSize(), QSize(560, 380));
        QCOMPARE(dlg.findChild<QPushButton *>("deleteBtn")->text(), QStringLiteral("删除矩阵"));
        QCOMPARE(dlg.findChild<QPushButton *>("addNodeBtn")->text(), QStringLiteral("绑定节点"));
        QCOMPARE(dlg.findChild<QPushButton *>("backgroundBtn")->text(), QStringLiteral("底图"));
        QCOMPARE(dlg.findChild<QPushButton *>("addBtn")->text(), QStringLiteral("新建矩阵"));
        auto *audio = dlg.findChild<QComboBox *>("comboBox");
        auto *protocol = dlg.findChild<QComboBox *>("comboBox_2");
        QCOMPARE(audio->count(), 2);
        QCOMPARE(audio->currentText(), QStringLiteral("同步开启音视频"));
        QCOMPARE(audio->itemData(1).toInt(), 1);
        QCOMPARE(protocol->count(), 3);
        QCOMPARE(protocol->currentText(), QStringLiteral("自动协议"));
        // The automatic protocol is the first entry but carries 255, so an entry's position and
        // its value differ. A matrix created with untouched combo boxes gets the value, not the
        // index.
        QCOMPARE(protocol->currentData().toInt(), 255);
        QCOMPARE(protocol->itemData(1).toInt(), 1);
        auto *row = dlg.findChild<QLineEdit *>("matrixRow");
        QCOMPARE(row->text(), QStringLiteral("3"));
        QVERIFY(row->isReadOnly());
        // isHidden() tells that the field itself was hidden. Asking isVisible() would prove
        // nothing here, since no child of a dialog that was not shown is visible.
        QVERIFY(row->isHidden());
        QVERIFY(dlg.findChild<QLineEdit *>("matrixCol")->isHidden());

        QListWidget *list = dlg.listWidget();
        QCOMPARE(list->viewMode(), QListView::IconMode);
        QCOMPARE(iconNames(dlg), (QStringList{"Hall", "Lobby"}));
        QCOMPARE(list->currentRow(), 0);
        QListWidgetItem *hall = list->item(0);
        QVERIFY(!hall->icon().isNull());
        QCOMPARE(hall->data(GenMatrixWallDlg::RoleName).toString(), QStringLiteral("Hall"));
        QCOMPARE(hall->data(GenMatrixWallDlg::RoleId).toUInt(), 2u);
        QCOMPARE(hall->data(GenMatrixWallDlg::RoleAudioMode).toInt(), 1);
        // The reader leaves the protocol at 0.
        QCOMPARE(hall->data(GenMatrixWallDlg::RoleProtocol).toInt(), 0);
        QVERIFY(!dlg.changed());
    }

    void itemClickedFillsForm()
    {
        QCOMPARE(storeMatrix(2, "Hall", 1, 1), 0);
        QCOMPARE(storeMatrix(9, "Lobby", 0, 255), 0);
        GenMatrixWallDlg dlg;
        // The slot is called directly for the second icon and later for the first, so the form
        // must be refilled from the icon passed in and not from the row selected at the start.
        dlg.onItemClicked(dlg.listWidget()->item(1));
        QCOMPARE(dlg.findChild<QLineEdit *>("matrixID")->text(), QStringLiteral("9"));
        QCOMPARE(dlg.findChild<QLineEdit *>("matrixName")->text(), QStringLiteral("Lobby"));
        QCOMPARE(dlg.findChild<QComboBox *>("comboBox")->currentText(), QStringLiteral("同步开启音视频"));
        // The matrix was stored with protocol 255, but the reader leaves the protocol at 0, so the
        // form shows this entry and not the automatic one.
        QCOMPARE(dlg.findChild<QComboBox *>("comboBox_2")->currentText(), QStringLiteral("udp组播"));
        dlg.onItemClicked(dlg.listWidget()->item(0));
        QCOMPARE(dlg.findChild<QLineEdit *>("matrixID")->text(), QStringLiteral("2"));
        QCOMPARE(dlg.findChild<QComboBox *>("comboBox")->currentText(), QStringLiteral("只开视频"));
    }

    void addRules_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("division"); // rows of the hidden edits, "" as built
        QTest::addColumn<QString>("message");  // "" accepted
        QTest::addColumn<int>("storedId");
        QTest::addColumn<QString>("storedName");
        // The character takes three bytes in UTF-8, so 21 of them and one letter make 63 + 1 = 64
        // bytes. That length is accepted, yet the stored name is the 21 characters without the
        // "x": 63 bytes of text are kept. One more letter gives 65 bytes and a refusal.
        const QString n64 = QString(21, QChar(0x77E9)) + "x"; // 21 x 3 bytes + 1
        const QString n65 = QString(21, QChar(0x77E9)) + "xy";
        // An empty id field is no error; the matrix gets id 0.
        QTest::newRow("empty id") << "" << "New" << "" << "" << 0 << "New";
        QTest::newRow("64 bytes") << "5" << n64 << "" << "" << 5 << QString(21, QChar(0x77E9));
        QTest::newRow("65 bytes") << "5" << n65 << "" << "名字长度过长!" << -1 << "";
        // Two faults at once show which check comes first. The length is reported before the row
        // count, and in the next row the empty name is too, so the row count is judged after both
        // name checks.
        QTest::newRow("65 bytes, rows 0") << "5" << n65 << "0" << "名字长度过长!" << -1 << "";
        QTest::newRow("empty name, rows 0") << "5" << "" << "0" << "名字为空!" << -1 << "";
        QTest::newRow("rows 0") << "5" << "New" << "0" << "矩阵显示行列不能为0!" << -1 << "";
        QTest::newRow("rows 4") << "5" << "New" << "4" << "矩阵显示行列大于3!" << -1 << "";
        // The range check includes its upper end: 300 is refused here, while 255 is accepted in
        // the last row.
        QTest::newRow("id 300") << "300" << "New" << "" << "矩阵ID超出范围(0-255)!" << -1 << "";
        // A clash in either field is enough. This row shares just the name with the stored matrix
        // 2 "Hall", the next one just the id. Names are compared with case, so "hall" passes.
        QTest::newRow("same name, other id") << "5" << "Hall" << "" << "矩阵ID或名字和已存在的矩阵有冲突！" << -1 << "";
        QTest::newRow("same id") << "2" << "Other" << "" << "矩阵ID或名字和已存在的矩阵有冲突！" << -1 << "";
        QTest::newRow("name differs in case") << "5" << "hall" << "" << "" << 5 << "hall";
        QTest::newRow("id 255") << "255" << "Top" << "" << "" << 255 << "Top";
    }

    // The refusals in their order; an accepted matrix is 3 x 3, sort 0, with the chosen
    // modes, listed at the end and stored.
    void addRules()
    {
        QFETCH(QString, id);
        QFETCH(QString, name);
        QFETCH(QString, division);
        QFETCH(QString, message);
        QFETCH(int, storedId);
        QFETCH(QString, storedName);
        QCOMPARE(storeMatrix(2, "Hall"), 0);
        GenMatrixWallDlg dlg;
        // setText() works on a read-only and hidden field, which is the one way to reach the row
        // checks, as a user cannot edit it. An empty column leaves the 3 the dialog was built
        // with.
        if (!division.isEmpty())
            dlg.findChild<QLineEdit *>("matrixRow")->setText(division);
        // Index 1 carries the value 1 in both combo boxes. Both differ from the first choices, so
        // a matrix stored with defaults would be noticed.
        dlg.findChild<QComboBox *>("comboBox")->setCurrentIndex(1);
        dlg.findChild<QComboBox *>("comboBox_2")->setCurrentIndex(1);
        create(dlg, id, name);
        // A refusal must leave everything as it was: one message, the same icons, the same row
        // count and a clear flag. The expected id and name are not used on this path.
        if (!message.isEmpty()) {
            QCOMPARE(messages(), QStringList{"提示|" + message});
            QCOMPARE(iconNames(dlg), QStringList{"Hall"});
            QCOMPARE(rows("SELECT count(*) FROM dp_matrix"), QStringList{"1"});
            QVERIFY(!dlg.changed());
            return;
        }
        QVERIFY(messages().isEmpty());
        QVERIFY(dlg.changed());
        QCOMPARE(iconNames(dlg), (QStringList{"Hall", storedName}));
        QListWidgetItem *icon = dlg.listWidget()->item(1);
        QCOMPARE(icon->data(GenMatrixWallDlg::RoleId).toUInt(), uint(storedId));
        QCOMPARE(icon->data(GenMatrixWallDlg::RoleProtocol).toInt(), 1);
        // For the row "id 255" this gives "Top|0|3|3|1|1": name, sort, row, column, audio mode and
        // protocol. The protocol is read by SQL here because the table's reader does not return
        // it.
        QCOMPARE(rows(QStringLiteral("SELECT name || '|' || sort || '|' || row || '|' || col || '|' || audio_mode || "
                                     "'|' || protocol FROM dp_matrix WHERE id = %1")
                          .arg(storedId)),
                 QStringList{storedName + "|0|3|3|1|1"});
        // The fields keep their contents.
        QCOMPARE(dlg.findChild<QLineEdit *>("matrixName")->text(), name);
    }

    void placeRule_data()
    {
        QTest::addColumn<int>("places");
        QTest::addColumn<int>("placeId");
        // With no place one is made and gets id 1. A single place is used as it is. With two there
        // is no single candidate, so the matrix gets 0. The stored ids 6 and 8 keep a reused place
        // distinct from a newly made one.
        QTest::newRow("no place") << 0 << 1;
        QTest::newRow("one place") << 1 << 6;
        QTest::newRow("two places") << 2 << 0;
    }

    void placeRule()
    {
        QFETCH(int, places);
        QFETCH(int, placeId);
        if (places >= 1)
            QCOMPARE(storePlace(6, "East"), 0);
        if (places >= 2)
            QCOMPARE(storePlace(8, "West"), 0);
        GenMatrixWallDlg dlg;
        create(dlg, "4", "M4");
        QVERIFY(messages().isEmpty());
        QCOMPARE(rows("SELECT place_id FROM dp_matrix WHERE id = 4"), QStringList{QString::number(placeId)});
        // The new place is checked by id and name. In the other cases the count must stay the
        // same, so creating a matrix adds no place where one already exists.
        if (places == 0)
            QCOMPARE(rows("SELECT id || '|' || name FROM dp_place"), QStringList{"1|场所_1"});
        else
            QCOMPARE(rows("SELECT count(*) FROM dp_place").value(0).toInt(), places);
        // The second matrix finds the place the first one made.
        create(dlg, "5", "M5");
        QCOMPARE(rows("SELECT place_id FROM dp_matrix WHERE id = 5"), QStringList{QString::number(placeId)});
    }

    // A matrix that could not be stored is reported and neither listed nor counted.
    void failedInsert()
    {
        QCOMPARE(storeMatrix(2, "Hall"), 0);
        // Reading still works in this state, as "Hall" is listed below; it is the insert that
        // fails.
        QVERIFY(TempDb::makeTableFail(m_fx.db->mainPath(), "dp_matrix"));
        GenMatrixWallDlg dlg;
        create(dlg, "4", "M4");
        QCOMPARE(messages(), QStringList{"提示|矩阵保存失败!"});
        QCOMPARE(iconNames(dlg), QStringList{"Hall"});
        // The dialog keeps its own list beside the icons. Both must stay at one entry, or later
        // conflict checks would run against a matrix that does not exist.
        QCOMPARE(dlg.matrices().size(), std::size_t(1));
        QVERIFY(!dlg.changed());
        // Its id is not taken either.
        QVERIFY(TempDb::makeTableWork(m_fx.db->mainPath(), "dp_matrix"));
        // The same id and name again: had the failed matrix been remembered, this would be refused
        // as a conflict.
        create(dlg, "4", "M4");
        QVERIFY(messages().isEmpty());
        QCOMPARE(iconNames(dlg), (QStringList{"Hall", "M4"}));
    }

    void deleteMatrix_data()
    {
        QTest::addColumn<int>("outputs");
        QTest::addColumn<bool>("yes");
        QTest::newRow("two outputs") << 2 << true;
        QTest::newRow("no output") << 0 << true;
        QTest::newRow("answer No") << 2 << false;
    }

    // Yes: the plan ends, each output in list order gets the two frames, the rows go and
    // the icon with them. No: nothing.
    void deleteMatrix()
    {
        QFETCH(int, outputs);
        QFETCH(bool, yes);
        QCOMPARE(storeMatrix(3, "Keep"), 0);
        QCOMPARE(storeMatrix(7, "Gone"), 0);
        addNode(41);
        addNode(42);
        if (outputs) {
            // Sorted .42 before .41.
            QCOMPARE(storeOutput(7, at(41), 41, 1, 60, 2), 0);
            QCOMPARE(storeOutput(7, at(42), 42, 1, 60, 1), 0);
        }
        // The spy has to exist before the click, since the signal is sent while the click is
        // handled.
        QSignalSpy ended(PollManager::instance(), &PollManager::signalEndWallPlan);
        GenMatrixWallDlg dlg;
        dlg.listWidget()->setCurrentRow(1);
        // The answer is set in advance because the question is asked and answered inside click().
        m_fx.prompt->reply = yes ? QMessageBox::Yes : QMessageBox::No;
        dlg.findChild<QPushButton *>("deleteBtn")->click();
        QCOMPARE(messages(), QStringList{"提示|确定删除吗?"});
        if (!yes) {
            QCOMPARE(iconNames(dlg), (QStringList{"Keep", "Gone"}));
            QCOMPARE(ended.count(), 0);
            QCOMPARE(rows("SELECT count(*) FROM dp_matrix_outputs"), QStringList{"2"});
            // Absence cannot be waited for as an event, so the test gives a stray datagram time to
            // arrive before it counts none.
            QTest::qWait(100);
            QCOMPARE(m_nodes[41]->commands().size(), 0);
            QVERIFY(!dlg.changed());
            return;
        }
        QVERIFY(dlg.changed());
        QCOMPARE(iconNames(dlg), QStringList{"Keep"});
        QCOMPARE(ended.count(), 1);
        // The second argument is the id of the deleted matrix, 7, and not its position in the
        // list, 1.
        QCOMPARE(ended.first(), (QList<QVariant>{0, 7}));
        QCOMPARE(rows("SELECT id FROM dp_matrix"), QStringList{"3"});
        QCOMPARE(rows("SELECT count(*) FROM dp_matrix_outputs WHERE wall_id = 7"), QStringList{"0"});
        if (outputs) {
            for (int n : {41, 42}) {
                // Waits until two commands are in; the count after it then fails if there were
                // more than two.
                QVERIFY(m_nodes[n]->waitCommands(2));
                const QList<FakeDatagram> got = m_nodes[n]->commands();
                QCOMPARE(got.size(), 2);
                QVERIFY(got[0].isF5());
                QCOMPARE(got[0].bytes, kFrameA);
                QCOMPARE(got[1].bytes, kFrameB);
            }
        } else {
            QTest::qWait(100);
            QCOMPARE(m_nodes[41]->commands().size(), 0);
        }
        QVERIFY(messages().isEmpty());
    }

    // The default matrix holds the decoders of no wall: "删除矩阵" on it only tells why,
    // asks nothing, sends nothing and keeps its rows; another matrix still deletes.
    void deleteDefaultMatrixRefused()
    {
        // Id 0 is what makes a matrix the default one. The refusal comes before the question, so
        // the message below is the only one shown.
        QCOMPARE(storeMatrix(0, "Matrix"), 0);
        QCOMPARE(storeMatrix(7, "Gone"), 0);
        addNode(41);
        QCOMPARE(storeOutput(0, at(41), 41, 1, 60, 1), 0);
        QSignalSpy ended(PollManager::instance(), &PollManager::signalEndWallPlan);
        GenMatrixWallDlg dlg;
        QCOMPARE(iconNames(dlg), (QStringList{"Matrix", "Gone"}));
        dlg.listWidget()->setCurrentRow(0);
        dlg.findChild<QPushButton *>("deleteBtn")->click();
        QCOMPARE(messages(), QStringList{"提示|默认矩阵不能删除!"});
        int seen = 0;
        QCOMPARE(commandsUntilFence(*m_nodes[41], &seen), QStringList());
        QCOMPARE(iconNames(dlg), (QStringList{"Matrix", "Gone"}));
        QCOMPARE(ended.count(), 0);
        QCOMPARE(rows("SELECT id FROM dp_matrix ORDER BY id"), (QStringList{"0", "7"}));
        QCOMPARE(rows("SELECT wall_id || ' ' || ip FROM dp_matrix_outputs"), QStringList{"0 " + at(41)});
        QVERIFY(!dlg.changed());

        // The same dialog goes on with the other matrix, which shows that the refusal left it
        // usable. No reply is set in this test, so the prompt's own answer confirms the delete.
        dlg.listWidget()->setCurrentRow(1);
        dlg.findChild<QPushButton *>("deleteBtn")->click();
        QCOMPARE(messages(), QStringList{"提示|确定删除吗?"});
        QCOMPARE(iconNames(dlg), QStringList{"Matrix"});
        QCOMPARE(rows("SELECT id FROM dp_matrix"), QStringList{"0"});
        QVERIFY(dlg.changed());
    }

    // A delete that fails in the database is reported; the icon is listed again from the
    // stored row and the flag stays clear.
    void failedDelete()
    {
        // Audio mode 1 is stored so that the icon listed again can be told from one filled with
        // zeros. As the single matrix it is selected from the start, and the button needs no
        // choice first.
        QCOMPARE(storeMatrix(7, "Gone", 1), 0);
        QVERIFY(TempDb::makeTableFail(m_fx.db->mainPath(), "dp_matrix"));
        GenMatrixWallDlg dlg;
        dlg.findChild<QPushButton *>("deleteBtn")->click();
        QCOMPARE(messages(), (QStringList{"提示|确定删除吗?", "提示|矩阵删除失败!"}));
        QCOMPARE(iconNames(dlg), QStringList{"Gone"});
        QCOMPARE(dlg.listWidget()->item(0)->data(GenMatrixWallDlg::RoleAudioMode).toInt(), 1);
        QCOMPARE(dlg.matrices().size(), std::size_t(1));
        QVERIFY(!dlg.changed());
        QCOMPARE(rows("SELECT id FROM dp_matrix"), QStringList{"7"});
    }

    // "绑定节点" and "底图" run their dialogs for the selected matrix.
    void openersOfTheOtherDialogs()
    {
        QCOMPARE(storeMatrix(3, "One"), 0);
        QCOMPARE(storeMatrix(7, "Two"), 0);
        QCOMPARE(storeOutput(7, at(41), 41, 1, 60, 1), 0);
        GenMatrixWallDlg dlg;
        dlg.listWidget()->setCurrentRow(1);
        QString label;
        // Starts at -1 so that a dialog that never opened is not mistaken for one with no rows;
        // the background id below does the same.
        int rowsShown = -1;
        int backgroundMatrix = -1;
        // Called for each dialog that is run, while it is open. The casts tell the two apart, and
        // the values are copied out because the dialogs are gone when the clicks return.
        m_fx.prompt->look = [&](QDialog *d) {
            if (auto *nodes = qobject_cast<AddMatrixNodeDlg *>(d)) {
                label = nodes->nameLabel()->text();
                rowsShown = nodes->table()->rowCount();
            } else if (auto *background = qobject_cast<MatrixBackgroundDlg *>(d)) {
                backgroundMatrix = background->matrixId();
                QVERIFY(!background->parent());
            }
        };
        dlg.findChild<QPushButton *>("addNodeBtn")->click();
        dlg.findChild<QPushButton *>("backgroundBtn")->click();
        QCOMPARE(m_fx.prompt->dialogs, (QStringList{"AddMatrixNodeDlg", "MatrixBackgroundDlg"}));
        QCOMPARE(label, QStringLiteral("矩阵名称: Two"));
        QCOMPARE(rowsShown, 1);
        QCOMPARE(backgroundMatrix, 7);
        QVERIFY(!dlg.changed());
    }

    // Rows in the nodes' sort order with state colours and resolution; the stored state
    // is not shown (nothing polled yet: both off line); header clicks change nothing.
    void nodeList()
    {
        QCOMPARE(storeMatrix(7, "Two"), 0);
        // Ids and sort values run against each other: 41 has sort 2 and 42 has sort 1, so 42 must
        // come first. The stored states 0 and 3 differ as well, yet both rows have to read off
        // line.
        QCOMPARE(storeOutput(7, at(41), 41, 0, 60, 2), 0);
        QCOMPARE(storeOutput(7, at(42), 42, 3, 0, 1), 0);
        MatrixInfo info;
        std::memset(&info, 0, sizeof info);
        info.id = 7;
        std::strcpy(info.name, "Two");
        AddMatrixNodeDlg dlg;
        QCOMPARE(dlg.objectName(), QStringLiteral("AddMatrixNodeDlg"));
        QCOMPARE(dlg.windowTitle(), QStringLiteral("查看节点"));
        QCOMPARE(dlg.size(), QSize(663, 492));
        QCOMPARE(dlg.nameLabel()->text(), QString());
        dlg.setMatrixInfo(info);
        QCOMPARE(dlg.matrixId(), 7);
        QCOMPARE(dlg.nameLabel()->text(), QStringLiteral("矩阵名称: Two"));
        QTableWidget *t = dlg.table();
        QStringList headers;
        for (int c = 0; c < t->columnCount(); ++c)
            headers << t->horizontalHeaderItem(c)->text();
        QCOMPARE(headers, (QStringList{"全选", "ID", "IP地址", "状态", "输出分辨率"}));
        QCOMPARE(t->rowCount(), 2);
        const QStringList expected[] = {{"42", at(42), "离线", "1920x1080@0"}, {"41", at(41), "离线", "1920x1080@60"}};
        // Column 0 holds just the check box and is left out. It is a lambda because the same table
        // is read again after the header clicks.
        auto table = [t] {
            QList<QStringList> out;
            for (int row = 0; row < t->rowCount(); ++row) {
                QStringList cells;
                for (int c = 1; c < 5; ++c)
                    cells << t->item(row, c)->text();
                out << cells;
            }
            return out;
        };
        QCOMPARE(table(), (QList<QStringList>{expected[0], expected[1]}));
        QCOMPARE(t->item(0, 3)->foreground().color(), kOffline);
        QCOMPARE(t->item(1, 3)->foreground().color(), kOffline);
        QCOMPARE(t->item(0, 0)->checkState(), Qt::Unchecked);
        // Emits the header's signal as a real click would, and then calls the slot directly.
        // Sorting by id or address would put 41 first, so unchanged rows prove that neither
        // reorders the table.
        t->horizontalHeader()->sectionClicked(2);
        dlg.onTableWidgetHeadClicked2(1);
        QCOMPARE(table(), (QList<QStringList>{expected[0], expected[1]}));
    }

    // "绑定节点" lists each output as the node poller last found it, whatever discovery
    // stored: of two decoders the answering one is on line, the silent one off line; a
    // later cycle that finds the silent one answering turns its row on line.
    void nodeListShowsPolledState()
    {
        QCOMPARE(storeMatrix(7, "Two"), 0);
        // The stored states are the reverse of what the poll will find: 43 is stored as 0 but
        // answers, 44 is stored as 1 but stays silent. A list that showed the stored value would
        // get both rows wrong.
        QCOMPARE(storeOutput(7, at(43), 43, 0, 60, 1), 0);
        QCOMPARE(storeOutput(7, at(44), 44, 1, 60, 2), 0);
        QVERIFY(pollOnce({43}));
        GenMatrixWallDlg dlg;
        dlg.listWidget()->setCurrentRow(0);
        QStringList states;
        QColor answeringColour;
        m_fx.prompt->look = [&](QDialog *d) {
            auto *nodes = qobject_cast<AddMatrixNodeDlg *>(d);
            QVERIFY(nodes);
            QTableWidget *t = nodes->table();
            for (int row = 0; row < t->rowCount(); ++row)
                states << t->item(row, 2)->text() + " " + t->item(row, 3)->text();
            answeringColour = t->item(0, 3)->foreground().color();
        };
        dlg.findChild<QPushButton *>("addNodeBtn")->click();
        QCOMPARE(m_fx.prompt->dialogs, QStringList{"AddMatrixNodeDlg"});
        QCOMPARE(states, (QStringList{at(43) + " 在线", at(44) + " 离线"}));
        QCOMPARE(answeringColour, kOnline);

        // While the list is open it follows the poller.
        MatrixInfo info;
        std::memset(&info, 0, sizeof info);
        info.id = 7;
        AddMatrixNodeDlg nodes;
        nodes.setMatrixInfo(info);
        // Checked before the second cycle, so the change to on line below can come from that cycle
        // alone, while this dialog stays open.
        QCOMPARE(nodes.table()->item(1, 3)->text(), QStringLiteral("离线"));
        QVERIFY(pollOnce({43, 44}));
        QCOMPARE(nodes.table()->item(1, 3)->text(), QStringLiteral("在线"));
        QCOMPARE(nodes.table()->item(1, 3)->foreground().color(), kOnline);
    }

    // A matrix without outputs still opens with its name.
    void nodeListWithoutOutputs()
    {
        // Matrix 12 is not in the database. The label therefore comes from the structure handed
        // over, and a list with no outputs is not an error.
        MatrixInfo info;
        std::memset(&info, 0, sizeof info);
        info.id = 12;
        std::strcpy(info.name, "Empty");
        AddMatrixNodeDlg dlg;
        dlg.setMatrixInfo(info);
        QCOMPARE(dlg.nameLabel()->text(), QStringLiteral("矩阵名称: Empty"));
        QCOMPARE(dlg.table()->rowCount(), 0);
    }

    // The wall list's "管理矩阵": closing without a change leaves the flags; creating a
    // matrix sets the data-changed and the walls-changed flags.
    void openerOnTheWallList()
    {
        OutputWidget page;
        auto *button = page.findChild<QPushButton *>("genMatrixWallButton");
        QVERIFY(button);
        QCOMPARE(button->text(), QStringLiteral("管理矩阵"));
        button->click();
        // The opening is waited for, not expected at once, because it may come after click() has
        // returned.
        QTRY_COMPARE_WITH_TIMEOUT(m_fx.prompt->dialogs, QStringList{"GenMatrixWallDlg"}, kHangGuardMs);
        QVERIFY(!UIData::instance()->getWallsChanged());
        // Read after the first opening and checked at the end: it must still be clear, or the
        // later check would not show that creating the matrix set it.
        const bool dbChangedBefore = UIData::instance()->getDbChanged();
        m_fx.prompt->look = [](QDialog *d) {
            auto *dlg = qobject_cast<GenMatrixWallDlg *>(d);
            QVERIFY(dlg);
            QVERIFY(!dlg->parent());
            create(*dlg, "6", "Six");
        };
        button->click();
        QTRY_COMPARE_WITH_TIMEOUT(m_fx.prompt->dialogs.size(), 2, kHangGuardMs);
        QVERIFY(UIData::instance()->getWallsChanged());
        QVERIFY(UIData::instance()->getDbChanged());
        QVERIFY(!dbChangedBefore);
        QCOMPARE(rows("SELECT name FROM dp_matrix"), QStringList{"Six"});
    }

    // Both dialogs with two matrices and three outputs, under the program's style sheet,
    // kept for CI; the status cells probed in the grab: blue text on line, red off line,
    // each at least 4.5:1 on the dark table.
    void screenshots()
    {
        QCOMPARE(storeMatrix(3, "Hall"), 0);
        QCOMPARE(storeMatrix(7, "Lobby"), 0);
        QCOMPARE(storeOutput(7, at(41), 41, 1, 60, 1), 0);
        QCOMPARE(storeOutput(7, at(42), 42, 0, 60, 2), 0);
        QCOMPARE(storeOutput(7, at(43), 43, 1, 50, 3), 0);
        // Hosts 41 and 43 answer and 42 does not, so rows 0 and 2 are on line and row 1 is off
        // line. The loop below relies on this order. The stored states agree with it here.
        QVERIFY(pollOnce({41, 43}));
        GlobalData::instance()->loadStyleSheet();
        // The style sheet belongs to the whole application. The guard removes it even when a check
        // returns early, so that later tests do not run styled.
        const auto unstyle = qScopeGuard([] { qApp->setStyleSheet(QString()); });
        QVERIFY(!qApp->styleSheet().isEmpty());
        GenMatrixWallDlg dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QVERIFY(keepArtifact(dlg.grab().toImage(), "genmatrixwalldlg.png"));
        const QRect iconRect = dlg.listWidget()->visualItemRect(dlg.listWidget()->item(1));
        QVERIFY(iconRect.isValid());

        MatrixInfo info;
        std::memset(&info, 0, sizeof info);
        info.id = 7;
        std::strcpy(info.name, "Lobby");
        AddMatrixNodeDlg nodes;
        nodes.setMatrixInfo(info);
        nodes.show();
        QVERIFY(QTest::qWaitForWindowExposed(&nodes));
        QTableWidget *t = nodes.table();
        // A selected row is painted in the selection colours, which would change the background
        // and text measured below. The events are flushed so that the grab shows the table without
        // the selection.
        t->clearSelection();
        flushEvents();
        const QImage grab = nodes.grab().toImage();
        QVERIFY(keepArtifact(grab, "addmatrixnodedlg.png"));
        for (int row = 0; row < 3; ++row) {
            const bool online = row != 1;
            const QRect cell = t->visualItemRect(t->item(row, 3));
            QColor back, ink;
            // The cell rectangle is relative to the table's viewport, but the picture is of the
            // whole dialog, so the corner is mapped before the colours are measured.
            const double ratio = inkContrast(grab, QRect(t->viewport()->mapTo(&nodes, cell.topLeft()), cell.size()),
                                             &back, &ink);
            // One text serves both the log and the failure messages, so a failed contrast or hue
            // check shows the measured colours and ratio, the latter with two decimals.
            const QString figure = QStringLiteral("%1: %2 on %3, %4:1")
                                       .arg(t->item(row, 3)->text(), ink.name(), back.name())
                                       .arg(ratio, 0, 'f', 2);
            qInfo().noquote() << figure;
            QCOMPARE(t->item(row, 3)->text(), online ? QStringLiteral("在线") : QStringLiteral("离线"));
            QVERIFY2(ratio >= 4.5, qPrintable(figure));
            // The meaning stays in the hue: blue on line, red off line.
            if (online)
                QVERIFY2(ink.blue() > ink.red() + 60, qPrintable(figure));
            else
                QVERIFY2(ink.red() > ink.blue() + 60, qPrintable(figure));
        }
    }
};

// QApplication is needed here because the tests build and grab widgets.
VELSTRO_ISOLATED_TEST_MAIN(TestGenMatrixWallDlg, QApplication)
#include "tst_genmatrixwalldlg.moc"
