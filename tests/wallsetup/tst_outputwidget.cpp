// The wall list page: its rows, renaming, and deleting a wall, which tells the wall's
// decoders and returns them to the default matrix. Decoders are FakeNodes on
// 127.0.78.x listening on the node command port; the database is a fresh SQLite file.
#include "core/globaldata.h"
#include "core/uidata.h"
#include "db/outputtable.h"
#include "db/wallnodetable.h"
#include "net/nodecommand.h"
#include "scenes/pollmanager.h"
#include "wallsetup/bindnodedlg.h"
#include "wallsetup/cellframe.h"
#include "wallsetup/virwall1.h"
#include "wallsetup/outputwidget.h"

#include "costratio.h"
#include "dbtestutil.h"
#include "dialogprompt.h"
#include "hangguard.h"
#include "logcapture.h"
#include "fakenode.h"
#include "netns.h"
#include "settingsfixture.h"
#include "testenv.h"
#include "wallrows.h"

#include <QElapsedTimer>
#include <QHeaderView>
#include <QJsonDocument>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QtTest>

#include <cstring>
#include <memory>

namespace {

QString at(int host)
{
    // The hosts used here land in 127.0.78.x, so at(5) is 127.0.78.5. The SQL checks spell such
    // addresses out, and they must change together with the block.
    return FakeNode::address(FakeNodeBlock::WallList, host);
}

// The commands a node received, as compact JSON in arrival order.
QStringList received(const FakeNode &node)
{
    QStringList out;
    for (const FakeDatagram &d : node.commands())
        out << QString::fromUtf8(d.bytes);
    return out;
}

// The set-up commands of a matrix output with that output size.
QStringList matrixSetup(int width, int height, int hz)
{
    // The compact JSON lists its keys in alphabetical order, which is why %2 and %3 stand before
    // %1. Each arg() fills the lowest marker left, so 1920, 1080, 60 gives
    // "height":1080,"hz":60,"width":1920.
    return {R"({"cmd":"newmatrix"})", R"({"cmd":"setprotocol","protocol":0})",
            QStringLiteral(R"({"chn":0,"cmd":"setvoattr","height":%2,"hz":%3,"width":%1})")
                .arg(width)
                .arg(height)
                .arg(hz),
            R"({"cmd":"setkeylock","lock":1})"};
}

int storeDecoder(const QString &ip, int id, int width, int height, int hz)
{
    OutputNode node;
    // Zeroing the whole record first gives the unset fields a known value and keeps ip terminated,
    // since strncpy below copies at most one byte less than the field holds.
    std::memset(&node, 0, sizeof node);
    std::strncpy(node.ip, ip.toUtf8().constData(), sizeof node.ip - 1);
    std::strcpy(node.name, "RX");
    node.id = id;
    node.dev_type = 2;
    node.dev_model = 51;
    node.width = width;
    node.height = height;
    node.hz = hz;
    return SQLiteDB::OutputTable().insertNode(node);
}

// The expected "deletewall" JSON, the signal text "1|7|0" and several SQL checks contain this 7 as
// a literal, so a new value has to be carried into them too.
const int kWallId = 7;

} // namespace

// The walls read by the database thread, once they are listed.
bool listed(const OutputWidget &page)
{
    // qWaitFor keeps the event loop turning while it polls, so a result handed over from the other
    // thread can reach the page. It returns false on timeout, hence the QVERIFY around each call.
    return QTest::qWaitFor([&page] { return !page.reading(); }, kHangGuardMs);
}

class TestOutputWidget : public QObject
{
    Q_OBJECT

    SettingsFixture m_fx;

    // Reads the database itself, so a check on stored rows does not depend on what the page shows.
    QStringList rows(const QString &sql) const { return m_fx.db->mainRows(sql); }

    // Clicks the named button of a wall's row and lets the queued handler run.
    void clickRowButton(OutputWidget &page, int row, const char *name)
    {
        // Column 3 holds a widget with the row's buttons, looked up by object name. A failing
        // QVERIFY here leaves only this helper; the calling test goes on and fails at its own
        // checks.
        QWidget *cell = page.table()->cellWidget(row, 3);
        QVERIFY(cell);
        auto *button = cell->findChild<QPushButton *>(name);
        QVERIFY(button);
        button->click();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    // Sends a marker to the node after the code under test; what arrived before it is
    // all the code sent.
    static QStringList beforeMarker(FakeNode &node)
    {
        sendJsonToNode(node.ip(), QJsonObject{{"cmd", "marker"}});
        // On timeout the result is a list with a text no decoder is ever expected to receive, so
        // both an isEmpty() check and an exact comparison fail instead of passing on missing data.
        if (!QTest::qWaitFor([&node] { return received(node).contains(R"({"cmd":"marker"})"); }, 5000))
            return {"marker missing"};
        QStringList out = received(node);
        // The marker is taken out again, so a node that was sent nothing yields an empty list.
        out.removeAll(R"({"cmd":"marker"})");
        return out;
    }

    // Decoders .2 to .4 with distinct outputs bound to the three cells of a 1 x 3 wall
    // and as its audio nodes; decoder .5 an output of matrix 2.
    void threeDecoderWall()
    {
        WallData wall = wall2x2(kWallId, "Front");
        wall.rows = 1;
        wall.cols = 3;
        // The wall has to go in before its decoders: its insert also creates the empty cell rows,
        // and addWallNode below fills one of them.
        QCOMPARE(SQLiteDB::WallTable().insertOne(&wall), 0);
        // Three different outputs, so a set-up command that carried another decoder's size would
        // show up in the comparison.
        const int sizes[][3] = {{1920, 1080, 60}, {3840, 2160, 30}, {1280, 720, 50}};
        for (int i = 0; i < 3; ++i) {
            // Holds the UTF-8 bytes in a named variable because constData() is used in several
            // statements below; a temporary would be gone after the first. For i = 1 the decoder
            // is .3, with id 13, in row 0, column 1.
            const QByteArray ip = at(2 + i).toUtf8();
            QCOMPARE(storeDecoder(at(2 + i), 12 + i, sizes[i][0], sizes[i][1], sizes[i][2]), 0);
            QCOMPARE(SQLiteDB::WallNodeTable().addWallNode(kWallId, ip.constData(), 0, i), 0);
            WallAudioNode audio{};
            audio.wall_id = kWallId;
            std::strncpy(audio.ip, ip.constData(), sizeof audio.ip - 1);
            QCOMPARE(SQLiteDB::WallAudioNodeTable().insertOne(&audio), 0);
        }
        // A bystander: deleting the wall must neither send this decoder anything nor move it out
        // of matrix 2.
        QCOMPARE(storeDecoder(at(5), 15, 1920, 1200, 60), 0);
        QCOMPARE(addMatrix(2, {"127.0.78.5"}), 0);
    }

private slots:
    void initTestCase()
    {
        useSourceTexts();
        GlobalData::instance();
    }

    void init()
    {
        QVERIFY(m_fx.setUp());
    }

    void cleanup()
    {
        QVERIFY(m_fx.tearDown());
    }

    // One 48-pixel row per wall, in the order the wall table returns them (by id).
    void listsWalls()
    {
        // Wall 3 is inserted before wall 1, so insertion order and id order differ and the
        // expected rows can only come from sorting by id.
        WallData b = wall2x2(3, "Lobby");
        b.rows = 2;
        b.cols = 3;
        WallData a = wall2x2(1, "Hall");
        a.rows = 1;
        a.cols = 1;
        QCOMPARE(SQLiteDB::WallTable().insertOne(&b), 0);
        QCOMPARE(SQLiteDB::WallTable().insertOne(&a), 0);
        OutputWidget page;
        QVERIFY(listed(page));
        QTableWidget *table = page.table();
        QStringList headers;
        for (int c = 0; c < table->columnCount(); ++c)
            headers << table->horizontalHeaderItem(c)->text();
        QCOMPARE(headers, (QStringList{"ID", "名称", "行和列", "操作"}));
        QCOMPARE(table->rowCount(), 2);
        QStringList shown;
        for (int r = 0; r < 2; ++r) {
            QStringList line{table->item(r, 0)->text(), table->item(r, 1)->text(), table->item(r, 2)->text()};
            // The captions are joined in the order findChildren returns the buttons, so the
            // expected text also fixes that order: edit, bind, delete.
            for (QPushButton *button : table->cellWidget(r, 3)->findChildren<QPushButton *>())
                line << button->text();
            shown << line.join('|');
            QCOMPARE(table->rowHeight(r), 48);
            // The record sits on the item of column 0. Its index is the table row, not the wall
            // id: the second row holds wall 3 with index 1.
            const auto info = table->item(r, 0)->data(Qt::UserRole).value<WallInfoUserData>();
            QCOMPARE(info.wallId, r == 0 ? 1 : 3);
            QCOMPARE(info.wallType, 1);
            QCOMPARE(info.index, r);
        }
        QCOMPARE(shown, (QStringList{"1|Hall|1x1|编辑|绑定|删除", "3|Lobby|2x3|编辑|绑定|删除"}));
    }

    void rename_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("button"); // of the input dialog
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<bool>("flag");
        // In the input dialog "pushButton_2" confirms and "pushButton" cancels. The flag column is
        // the walls-changed mark, expected only where a name was really stored.
        QTest::newRow("a new name") << "Stage" << "pushButton_2" << "Stage" << QStringList() << true;
        QTest::newRow("empty") << "" << "pushButton_2" << "Hall" << QStringList{"提示|名称不能为空"} << false;
        QTest::newRow("cancelled") << "Stage" << "pushButton" << "Hall" << QStringList() << false;
        const QString longName = QString(90, QChar(0x5385)); // 270 bytes: 85 characters fit
        // The limit counts UTF-8 bytes, not characters. This character takes three, so 85 of them
        // fill 255 bytes exactly and the other five are dropped, without a prompt. The table has
        // to show the shortened name as well.
        QTest::newRow("over 255 bytes") << longName << "pushButton_2" << longName.left(85) << QStringList() << true;
    }
    void rename()
    {
        QFETCH(QString, text);
        QFETCH(QString, button);
        QFETCH(QString, stored);
        QFETCH(QStringList, shown);
        QFETCH(bool, flag);
        WallData wall = wall2x2(4, "Hall");
        QCOMPARE(SQLiteDB::WallTable().insertOne(&wall), 0);
        OutputWidget page;
        QVERIFY(listed(page));
        QString asked;
        // Runs before the scripted answer is typed in, so it catches the text the dialog opened
        // with, the wall's current name, and not the new one.
        m_fx.prompt->look = [&asked](QDialog *d) { asked = d->findChild<QLineEdit *>("lineEdit")->text(); };
        m_fx.prompt->answers = {DialogPrompt::Answer{{{"lineEdit", text}}, button, true}};
        clickRowButton(page, 0, "editButton");
        QCOMPARE(m_fx.prompt->dialogs, QStringList{"MyInputDlg"});
        QCOMPARE(asked, QString("Hall"));
        // Waits because the warning may come after the click helper has returned. Where no prompt
        // is expected the lists match at once and nothing is waited for.
        QTRY_COMPARE_WITH_TIMEOUT(m_fx.prompt->shown, shown, kHangGuardMs);
        QCOMPARE(rows("SELECT name FROM dp_wall WHERE id = 4"), QStringList{stored});
        QCOMPARE(page.table()->item(0, 1)->text(), stored);
        QCOMPARE(UIData::instance()->getWallsChanged(), flag);
    }

    // The settings window's path stores an empty name too; an unknown wall is left.
    void onRename()
    {
        WallData wall = wall2x2(4, "Hall");
        QCOMPARE(SQLiteDB::WallTable().insertOne(&wall), 0);
        OutputWidget page;
        QVERIFY(listed(page));
        // No wall 9 is stored, although table row 0 exists and shows wall 4. The flag is checked
        // before the next call, because that rename sets it.
        page.onRename(9, 0, "Other");
        QVERIFY(!UIData::instance()->getWallsChanged());
        page.onRename(4, 0, QString());
        // In SQL, joining NULL to text gives NULL, so "[]" proves that the null QString was stored
        // as an empty name and not as NULL.
        QCOMPARE(rows("SELECT '[' || name || ']' FROM dp_wall"), QStringList{"[]"});
        QCOMPARE(page.table()->item(0, 1)->text(), QString());
        QVERIFY(UIData::instance()->getWallsChanged());
    }

    // The bind button opens the binding dialog with the stored wall.
    void bindButton()
    {
        WallData wall = wall2x2(4, "Hall");
        wall.node_type = 53;
        QCOMPARE(SQLiteDB::WallTable().insertOne(&wall), 0);
        OutputWidget page;
        QVERIFY(listed(page));
        QString given;
        m_fx.prompt->look = [&given](QDialog *d) {
            auto *bind = qobject_cast<BindNodeDlg *>(d);
            // For any other dialog the lambda returns and "given" stays empty, which makes the
            // comparison after the click fail.
            if (!bind)
                return;
            given = QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8|%9")
                        .arg(bind->wallId())
                        .arg(bind->nodeType())
                        .arg(bind->rows())
                        .arg(bind->cols())
                        .arg(bind->unitWidth())
                        .arg(bind->unitHeight())
                        .arg(bind->windowTitle())
                        .arg(bind->findChild<QPushButton *>("pushButton")->text())
                        .arg(bind->geometry().width());
        };
        // "pushButton" is the dialog's cancel button, as its caption in the expected text shows.
        // The walls-changed flag is expected all the same, so opening the dialog is enough to set
        // it.
        m_fx.prompt->answers = {DialogPrompt::Answer{{}, "pushButton", true}};
        clickRowButton(page, 0, "bindButton");
        const int w = GlobalData::instance()->screenWidth();
        // The dialog takes eight tenths of the screen width in integer arithmetic: a screen of
        // 1920 gives 15360 / 10 = 1536.
        QCOMPARE(given, QStringLiteral("4|53|2|2|1920|1080|绑定节点|取消|%1").arg(w * 8 / 10));
        QCOMPARE(m_fx.prompt->dialogs, QStringList{"BindNodeDlg"});
        QVERIFY(UIData::instance()->getWallsChanged());
    }

    // A stored wall of 2^31 - 1 rows made the binding dialog build a cell per row and
    // column. The dialog now costs about what it costs for the largest wall the creation
    // dialog makes (20 x 20 screens of 3840 x 2160; same run), with one log line.
    void bindingDialogOfStoredSizes()
    {
        const WallData wall = largestDialogWall(4, "Hall");
        QCOMPARE(SQLiteDB::WallTable().insertOne(&wall), 0);
        struct Opened
        {
            // Stays -1 when no binding dialog was seen, which the later check for ms >= 0 turns
            // into a failure.
            qint64 ms = -1;
            QString given;
            int cells = 0;
            int sizeLines = 0;
            bool listed = false;
        };
        // Builds a new page on every call, so each run reads the wall row as it is stored at that
        // moment; the same lambda thus measures the wall before and after the UPDATE below.
        const auto open = [this] {
            Opened out;
            OutputWidget page;
            // QVERIFY cannot be used in a lambda that returns a value, so the outcome is carried
            // out in the struct and checked by the test.
            out.listed = listed(page);
            QElapsedTimer clock;
            m_fx.prompt->look = [&](QDialog *d) {
                auto *bind = qobject_cast<BindNodeDlg *>(d);
                if (!bind)
                    return;
                // Taken before the cells are counted, so the search through the child widgets is
                // not part of the measured time.
                out.ms = clock.elapsed();
                out.given = QStringLiteral("%1 x %2 of %3 x %4")
                                .arg(bind->rows())
                                .arg(bind->cols())
                                .arg(bind->unitWidth())
                                .arg(bind->unitHeight());
                out.cells = bind->frame()->findChildren<CellFrame *>().size();
            };
            m_fx.prompt->answers = {DialogPrompt::Answer{{}, "pushButton", true}};
            // Log capture and clock start only after the page has listed its walls, so both cover
            // the click and the opening of the dialog but not the database read.
            LogCapture log;
            clock.start();
            clickRowButton(page, 0, "bindButton");
            out.sizeLines = log.count(QStringLiteral("wall 4: stored sizes"));
            return out;
        };
        const Opened largest = open();
        // The baseline has to be complete before the UPDATE, since open() measures whatever is
        // stored when it runs.
        const qint64 largestMs = longestOf(largest.ms, 3, [&] { return open().ms; });
        QVERIFY(largest.listed);
        QCOMPARE(largest.given, QString("20 x 20 of 3840 x 2160"));
        QCOMPARE(largest.cells, 400);
        QCOMPARE(largest.sizeLines, 0);

        // Only rows, ledh and unith are spoiled. The dialog is then expected to bring 2147483647
        // rows down to 20 and to show the unit height of -1 as 720, while the 20 columns and the
        // width of 3840 stay as stored.
        QCOMPARE(m_fx.db->mainExec("UPDATE dp_wall SET rows = 2147483647, ledh = 2147483647, unith = -1"), 0);
        const Opened stored = open();
        QVERIFY(stored.listed);
        qInfo("binding dialog of the largest dialog-made wall: %lld ms; of stored rows and height 2^31 - 1: %lld ms",
              largest.ms, stored.ms);
        QVERIFY(stored.ms >= 0);
        QCOMPARE(stored.given, QString("20 x 20 of 3840 x 720"));
        QCOMPARE(stored.cells, largest.cells);
        QCOMPARE(stored.sizeLines, 1);
        // About the same cost (uncut: a cell for each of 2^31 rows).
        const CostRatio cost = costAgainstBaseline(10, largestMs, stored.ms, [&] { return open().ms; });
        QVERIFY2(cost.within(), cost.text().constData());
    }

    // Deleting the wall of three decoders: "deletewall" to each as cell and as audio
    // node, the rows go, then each gets its matrix-0 row and the matrix set-up with its
    // own output size. The wall's plans end before anything is sent.
    void deleteWallOfThreeDecoders()
    {
        threeDecoderWall();
        // The nodes have to be listening before the click, because the commands go out while the
        // deletion runs.
        FakeNode d2(at(2)), d3(at(3)), d4(at(4)), d5(at(5));
        for (FakeNode *n : {&d2, &d3, &d4, &d5})
            QVERIFY(n->listenCommands());
        QList<FakeNode *> nodes{&d2, &d3, &d4};
        OutputWidget page;
        QVERIFY(listed(page));
        QCOMPARE(page.table()->rowCount(), 1);

        QStringList endSeen;
        // Notes the signal's type and wall id, and how many commands the three decoders had
        // received by then. "1|7|0" thus means type 1, wall 7 and nothing arrived yet.
        const auto watch = connect(PollManager::instance(), &PollManager::signalEndWallPlan, this,
                                   [&](int type, int id) {
                                       int arrived = 0;
                                       for (FakeNode *n : nodes)
                                           arrived += n->commands().size();
                                       endSeen << QStringLiteral("%1|%2|%3").arg(type).arg(id).arg(arrived);
                                   });
        clickRowButton(page, 0, "deleteButton");
        // The slot refers to local variables, while its context object, the test class, outlives
        // them, so the connection must end inside this function.
        disconnect(watch);

        QCOMPARE(m_fx.prompt->shown, QStringList{"提示|确定删除吗?"});
        QCOMPARE(endSeen, QStringList{"1|7|0"});
        const QString deleteWall = R"({"cmd":"deletewall","id":7})";
        const int sizes[][3] = {{1920, 1080, 60}, {3840, 2160, 30}, {1280, 720, 50}};
        for (int i = 0; i < 3; ++i) {
            // Six is two "deletewall" commands plus the four of the matrix set-up. The comparison
            // that follows is exact, so it also fixes their order.
            QVERIFY(nodes[i]->waitCommands(6));
            QCOMPARE(received(*nodes[i]),
                     QStringList({deleteWall, deleteWall}) + matrixSetup(sizes[i][0], sizes[i][1], sizes[i][2]));
        }
        QVERIFY(beforeMarker(d5).isEmpty());

        // No matrix 0 was stored beforehand, so this row was made by the deletion, with a 3 x 3
        // layout and zero for the other settings.
        QCOMPARE(rows("SELECT name || '|' || sort || '|' || row || '|' || col || '|' || place_id || '|' || "
                      "audio_mode || '|' || protocol FROM dp_matrix WHERE id = 0"),
                 QStringList{"Matrix|0|3|3|0|0|0"});
        // The fourth row is the bystander's, still in matrix 2.
        QCOMPARE(rows("SELECT wall_id || '|' || ip || '|' || channel FROM dp_matrix_outputs ORDER BY ip"),
                 (QStringList{"0|127.0.78.2|0", "0|127.0.78.3|0", "0|127.0.78.4|0", "2|127.0.78.5|0"}));
        QCOMPARE(rows("SELECT count(*) FROM dp_matrix_audiostate WHERE wall_id = 0"), QStringList{"3"});
        for (const char *table : {"dp_wall", "dp_wall_node", "dp_wall_audio_node", "dp_user_wall",
                                  "dp_wall_audiostate"}) {
            // The wall table is keyed by its own id; the tables that depend on it name the wall in
            // wall_id.
            const QString column = QString(table) == "dp_wall" ? "id" : "wall_id";
            QCOMPARE(rows(QStringLiteral("SELECT count(*) FROM %1 WHERE %2 = 7").arg(table, column)), QStringList{"0"});
        }
        QCOMPARE(page.table()->rowCount(), 0);
        QVERIFY(UIData::instance()->getWallsChanged());
    }

    void deleteAnsweredNo()
    {
        threeDecoderWall();
        FakeNode d2(at(2));
        QVERIFY(d2.listenCommands());
        OutputWidget page;
        QVERIFY(listed(page));
        QSignalSpy ended(PollManager::instance(), &PollManager::signalEndWallPlan);
        // Must be set before the click, because the question is asked and answered while the click
        // is handled.
        m_fx.prompt->reply = QMessageBox::No;
        clickRowButton(page, 0, "deleteButton");
        QCOMPARE(m_fx.prompt->shown, QStringList{"提示|确定删除吗?"});
        QCOMPARE(ended.count(), 0);
        // The marker makes this a real check for silence: once it has arrived, a command sent
        // earlier would be in the list too.
        QVERIFY(beforeMarker(d2).isEmpty());
        QCOMPARE(rows("SELECT count(*) FROM dp_wall"), QStringList{"1"});
        QCOMPARE(page.table()->rowCount(), 1);
        QVERIFY(!UIData::instance()->getWallsChanged());
    }

    // A wall of empty cells only loses its rows: nothing is sent, no matrix is made.
    void deleteWallOfEmptyCells()
    {
        WallData wall = wall2x2(kWallId, "Empty");
        QCOMPARE(SQLiteDB::WallTable().insertOne(&wall), 0);
        // The decoder is known to the output table but bound to no cell of the wall, so the
        // deletion has no reason to contact it.
        QCOMPARE(storeDecoder(at(2), 12, 1920, 1080, 60), 0);
        FakeNode d2(at(2));
        QVERIFY(d2.listenCommands());
        // Called directly, without a page, so no question is asked first. The 1 is the wall type,
        // the same value the rows of listsWalls carry.
        OutputWidget::deleteWall(1, kWallId);
        QVERIFY(beforeMarker(d2).isEmpty());
        QCOMPARE(rows("SELECT count(*) FROM dp_wall"), QStringList{"0"});
        QCOMPARE(rows("SELECT count(*) FROM dp_wall_node"), QStringList{"0"});
        QCOMPARE(rows("SELECT count(*) FROM dp_matrix"), QStringList{"0"});
    }

    // A decoder of matrix 2 ends up in matrix 0 only, with its set-up.
    void addNodeToMatrixLeavesOtherMatrices()
    {
        QCOMPARE(addMatrix(2, {"127.0.78.5"}), 0);
        QCOMPARE(addMatrix(0, {}), 0);
        FakeNode d5(at(5));
        QVERIFY(d5.listenCommands());
        // The size given here has to come back in "setvoattr", and the 1 among the last arguments
        // is the audio mode expected in the stored output row.
        OutputWidget::addNodeToMatrix(at(5), 15, 2560, 1440, 60, 0, 1, 0);
        QCOMPARE(beforeMarker(d5), matrixSetup(2560, 1440, 60));
        // The query has no WHERE clause, so a single row also proves that the decoder's old row in
        // matrix 2 is gone.
        QCOMPARE(rows("SELECT wall_id || '|' || ip || '|' || audio_mode || '|' || protocol FROM dp_matrix_outputs"),
                 QStringList{"0|127.0.78.5|1|0"});
        QCOMPARE(rows("SELECT wall_id FROM dp_matrix_audiostate WHERE ip = '127.0.78.5'"), QStringList{"0"});
    }

    // A freed address dp_output_id does not know gets no set-up; matrix 0 is still made.
    void unknownAddressGetsNothing()
    {
        // The node listens, but no storeDecoder call precedes it, so there is no output size to
        // build a set-up from.
        FakeNode d6(at(6));
        QVERIFY(d6.listenCommands());
        OutputWidget::addNodeToDefaultMatrix(at(6));
        QVERIFY(beforeMarker(d6).isEmpty());
        QCOMPARE(rows("SELECT count(*) FROM dp_matrix WHERE id = 0"), QStringList{"1"});
        QCOMPARE(rows("SELECT count(*) FROM dp_matrix_outputs"), QStringList{"0"});
    }

    // A stored matrix 0 stays, and its audio mode goes into the output row.
    void existingDefaultMatrixKept()
    {
        // Name, layout and audio mode all differ from those of a newly made default matrix
        // (Matrix, 3 x 3, 0), so replacing or resetting the stored row would be noticed.
        QCOMPARE(m_fx.db->mainExec("INSERT INTO dp_matrix (id, name, sort, row, col, place_id, audio_mode) "
                                "VALUES (0, 'Mine', 4, 2, 2, 1, 1)"),
                 0);
        QCOMPARE(storeDecoder(at(2), 12, 1920, 1080, 60), 0);
        FakeNode d2(at(2));
        QVERIFY(d2.listenCommands());
        OutputWidget::addNodeToDefaultMatrix(at(2));
        QCOMPARE(beforeMarker(d2), matrixSetup(1920, 1080, 60));
        QCOMPARE(rows("SELECT name || '|' || row || '|' || col FROM dp_matrix"), QStringList{"Mine|2|2"});
        QCOMPARE(rows("SELECT wall_id || '|' || audio_mode FROM dp_matrix_outputs"), QStringList{"0|1"});
    }
};

// The tests build widgets, which need a QApplication. The moc include after it is required because
// the Q_OBJECT class is defined in this source file and not in a header.
VELSTRO_ISOLATED_TEST_MAIN(TestOutputWidget, QApplication)
#include "tst_outputwidget.moc"
