// The binding dialog: the free decoders of the wall's board type with their online
// state, dragging one onto a cell of the grid, "清除", and the cells and their labels.
// Decoders are FakeNodes on 127.0.80.x answering the search on UDP 7000 and taking node
// commands on 6004; the database is a fresh SQLite file.
#include "core/globaldata.h"
#include "core/uidata.h"
#include "db/outputtable.h"
#include "db/wallnodetable.h"
#include "wall/cursorposition.h"
#include "wallsetup/bindnodedlg.h"
#include "wallsetup/cellframe.h"
#include "wallsetup/celllabel.h"
#include "wallsetup/outputwidget.h"
#include "wallsetup/virwall1.h"
#include "widgets/mydraglistwidget.h"

#include "artifacts.h"
#include "commandfence.h"
#include "fakenode.h"
#include "grabprobe.h"
#include "netns.h"
#include "settingsfixture.h"
#include "wallrows.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <cstring>
#include <memory>

namespace {

const int kWallId = 7;
// Long enough that no cycle but the one at opening runs unless the test calls it.
const BindNodeTiming kManualCycles{600000};

QString at(int host)
{
    return FakeNode::address(FakeNodeBlock::BindingDialog, host);
}

// The decoders: address host, model, list order, name.
struct Decoder
{
    int host;
    int model;
    int sort;
    const char *name;
};
const Decoder kDecoders[] = {{11, 56, 3, "RX-A"}, {12, 56, 1, "<b>x</b>"}, {13, 53, 2, "RX-C"}, {14, 56, 4, ""}};

// The "cmd" of each command, with the flag of a "select".
QStringList cmds(const QStringList &commands)
{
    QStringList out;
    for (const QString &c : commands) {
        const QJsonObject o = QJsonDocument::fromJson(c.toUtf8()).object();
        QString cmd = o.value("cmd").toString();
        if (cmd == "select")
            cmd += QString::number(o.value("flag").toInt(-1));
        out << cmd;
    }
    return out;
}

const QStringList kBindCmds{"deletewall", "clearwindows", "closeaudio", "bindaudio", "clearscene", "clearwindows",
                            "closeaudio", "newwall", "setprotocol", "setstreamdelay", "setkeylock"};

QStringList entries(const MyDragListWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->data(MyDragListWidget::AddressRole).toString();
    return out;
}

QLabel *entryLabel(const MyDragListWidget *list, int i)
{
    return qobject_cast<QLabel *>(list->itemWidget(list->item(i)));
}

// 'G' green, 'R' red, '?' any other hue (a grey has none).
char hueOf(const QColor &c)
{
    const int hue = c.hsvHue();
    if (hue < 0 || c.hsvSaturation() < 60)
        return '?';
    if (hue >= 100 && hue <= 140)
        return 'G';
    return hue <= 20 || hue >= 340 ? 'R' : '?';
}

// 'G' green, 'R' red, '?' unmarked, for each entry: its mark, the hue of its text colour
// and the colour of its label's text agree, or 'x'.
QString marks(const MyDragListWidget *list)
{
    QString out;
    for (int i = 0; i < list->count(); ++i) {
        const QListWidgetItem *item = list->item(i);
        const QVariant mark = item->data(Qt::UserRole);
        const QColor fg = item->foreground().color();
        const QString style = entryLabel(list, i)->styleSheet();
        if (!mark.isValid())
            out += '?';
        else if (!style.contains("color:" + fg.name()))
            out += 'x';
        else if (mark.toInt() == 1 && hueOf(fg) == 'G')
            out += 'G';
        else if (mark.toInt() == 0 && hueOf(fg) == 'R')
            out += 'R';
        else
            out += 'x';
    }
    return out;
}

// Counts pixels of a picture area of a hue (hueOf).
int pixelsOfHue(const QImage &picture, const QRect &area, char hue)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += hueOf(picture.pixelColor(x, y)) == hue ? 1 : 0;
    return n;
}

void sendMove(QWidget *w, QPoint pos)
{
    QMouseEvent move(QEvent::MouseMove, pos, w->mapToGlobal(pos), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &move);
}

// Counts pixels of a picture area whose colour is near `colour`.
int pixelsNear(const QImage &picture, const QRect &area, const QColor &colour)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor p = picture.pixelColor(x, y);
            n += qAbs(p.red() - colour.red()) + qAbs(p.green() - colour.green()) + qAbs(p.blue() - colour.blue()) < 90
                     ? 1
                     : 0;
        }
    return n;
}

} // namespace

class TestBindNodeDlg : public QObject
{
    Q_OBJECT

    SettingsFixture m_fx;
    std::unique_ptr<FakeNode> m_nodes[4]; // .11 to .14
    int m_seen[4] = {0, 0, 0, 0};

    QStringList rows(const QString &sql) const { return m_fx.db->mainRows(sql); }
    FakeNode &node(int host) { return *m_nodes[host - 11]; }
    QStringList got(int host) { return commandsUntilFence(node(host), &m_seen[host - 11]); }

    // Wall 7 of board 56, 2 x 2; the four decoders in dp_output_id and in matrix 0.
    void fixture()
    {
        WallData wall = wall2x2(kWallId);
        wall.node_type = 56;
        QCOMPARE(SQLiteDB::WallTable().insertOne(&wall), 0);
        for (const Decoder &d : kDecoders) {
            OutputNode n;
            std::memset(&n, 0, sizeof n);
            std::strncpy(n.ip, at(d.host).toUtf8().constData(), sizeof n.ip - 1);
            std::strncpy(n.name, d.name, sizeof n.name - 1);
            n.id = d.host;
            n.dev_type = 2;
            n.dev_model = d.model;
            n.sort = d.sort;
            n.width = 1920;
            n.height = 1080;
            n.hz = 60;
            QCOMPARE(SQLiteDB::OutputTable().insertNode(n), 0);
            OutputWidget::addNodeToDefaultMatrix(at(d.host));
        }
        QCOMPARE(rows("SELECT count(*) FROM dp_matrix_outputs WHERE wall_id = 0"), QStringList{"4"});
        // What the default matrix sent them is not what these tests look at.
        for (const Decoder &d : kDecoders)
            got(d.host);
    }

    // A 2 x 2 wall with .11 bound to cell 0-1 and a list of .12 on line and .14 off line;
    // null when it does not come about.
    std::unique_ptr<BindNodeDlg> openWithStates()
    {
        fixture();
        const QByteArray ip = at(11).toUtf8();
        if (SQLiteDB::WallNodeTable().addWallNode(kWallId, ip.constData(), 0, 1) != 0
            || m_fx.db->mainExec("DELETE FROM dp_matrix_outputs WHERE ip = '" + at(11) + "'") != 0)
            return nullptr;
        node(14).setBinaryAnswering(false);
        auto dialog = openDialog();
        if (!dialog || !QTest::qWaitFor([&dialog] { return marks(dialog->listWidget()) == "GR"; }, 5000))
            return nullptr;
        QCoreApplication::processEvents();
        return dialog;
    }

    std::unique_ptr<BindNodeDlg> openDialog(const BindNodeTiming &timing = kManualCycles)
    {
        auto dialog = std::make_unique<BindNodeDlg>(nullptr, timing);
        dialog->setWall(kWallId, 56);
        dialog->setGrid(2, 2, 1920, 1080);
        dialog->resize(900, 600);
        dialog->move(20, 20);
        dialog->show();
        if (!QTest::qWaitForWindowExposed(dialog.get()))
            return nullptr;
        return dialog;
    }

    // Presses the entry of `ip`, moves beyond the start-drag distance to `over` (global)
    // and releases there.
    static bool dragEntry(BindNodeDlg &dialog, const QString &ip, QPoint over)
    {
        MyDragListWidget *list = dialog.listWidget();
        const int index = entries(list).indexOf(ip);
        if (index < 0)
            return false;
        QWidget *vp = list->viewport();
        const QPoint press = list->visualItemRect(list->item(index)).center();
        const int distance = QApplication::startDragDistance();
        QTest::mousePress(vp, Qt::LeftButton, {}, press);
        const QPoint first = press + QPoint(distance + 2, 0);
        WallCursor::setReader([vp, first] { return vp->mapToGlobal(first); });
        sendMove(vp, first);
        if (!QTest::qWaitFor([&dialog] { return dialog.dragLabel()->isVisible(); }, 3000))
            return false;
        WallCursor::setReader([over] { return over; });
        sendMove(vp, vp->mapFromGlobal(over));
        QCoreApplication::processEvents();
        QTest::mouseRelease(vp, Qt::LeftButton, {}, vp->mapFromGlobal(over));
        // The dialog's slot, then the grid's, then the dialog's again: all queued.
        for (int i = 0; i < 4; ++i)
            QCoreApplication::processEvents();
        return true;
    }

private slots:
    void initTestCase()
    {
        useSourceTexts();
        GlobalData::instance()->setSelectedLocalIp("127.0.0.1");
    }

    void init()
    {
        QVERIFY(m_fx.setUp());
        for (const Decoder &d : kDecoders) {
            FakeNodeInfo info;
            info.devModel = d.model;
            m_nodes[d.host - 11] = std::make_unique<FakeNode>(at(d.host), info);
            QVERIFY(node(d.host).listenCommands());
            QVERIFY(node(d.host).listenBinary());
            m_seen[d.host - 11] = 0;
        }
    }

    void cleanup()
    {
        WallCursor::setReader({});
        for (auto &n : m_nodes)
            n.reset();
        QVERIFY(m_fx.tearDown());
    }

    // Only the default matrix's decoders of the wall's board are listed, in their list
    // order, named (or by address); each gets the search at opening, the others none.
    void listsDecodersOfBoard()
    {
        fixture();
        auto dialog = openDialog();
        QVERIFY(dialog);
        MyDragListWidget *list = dialog->listWidget();
        QCOMPARE(entries(list), (QStringList{at(12), at(11), at(14)}));
        QCOMPARE(dialog->searchList(), (QStringList{at(12), at(11), at(14)}));
        QStringList shown;
        for (int i = 0; i < list->count(); ++i) {
            QLabel *label = entryLabel(list, i);
            QCOMPARE(label->textFormat(), Qt::PlainText);
            QCOMPARE(list->item(i)->sizeHint(), QSize(160, 90));
            shown << label->text();
        }
        QCOMPARE(shown, (QStringList{"<b>x</b>", "RX-A", at(14)}));
        for (int host : {11, 12, 14})
            QVERIFY(node(host).waitBinaryRequests(1, 3000));
        QCOMPARE(node(13).binaryRequests().size(), 0);
        QCOMPARE(dialog->findChild<QPushButton *>("pushButton")->text(), QString("取消"));
        QCOMPARE(dialog->findChild<QPushButton *>("pushButton_2")->text(), QString("清除"));
        QCOMPARE(dialog->windowTitle(), QString("绑定节点"));
    }

    // Answering nodes turn green; a node silent for a whole cycle turns red. Every cycle
    // reaches each opening address once, also after one of them was bound.
    void onlineState()
    {
        fixture();
        auto dialog = openDialog();
        QVERIFY(dialog);
        MyDragListWidget *list = dialog->listWidget();
        QTRY_COMPARE_WITH_TIMEOUT(marks(list), QString("GGG"), 5000);

        node(11).setBinaryAnswering(false);
        dialog->onTimeOut();
        for (int host : {11, 12, 14})
            QVERIFY(node(host).waitBinaryRequests(2, 3000));
        QCOMPARE(marks(list), QString("GGG")); // all answered the cycle before
        QTRY_COMPARE_WITH_TIMEOUT(dialog->answered().size(), 2, 3000);
        QVERIFY(!dialog->answered().contains(at(11)));
        dialog->onTimeOut();
        QCOMPARE(marks(list), QString("GRG"));
        for (int host : {11, 12, 14})
            QVERIFY(node(host).waitBinaryRequests(3, 3000));
        QTRY_COMPARE_WITH_TIMEOUT(marks(list), QString("GRG"), 3000);

        // Bound nodes leave the list but not the search.
        dialog->onBindNode(at(12), "<b>x</b>");
        QCOMPARE(entries(list), (QStringList{at(11), at(14)}));
        dialog->onTimeOut();
        for (int host : {11, 12, 14}) {
            QVERIFY(node(host).waitBinaryRequests(4, 3000));
            QCOMPARE(node(host).binaryRequests().size(), 4);
        }
        QCOMPARE(node(13).binaryRequests().size(), 0);
    }

    // The real period: the second search comes about 3 s after the first.
    void realCycle()
    {
        fixture();
        auto dialog = openDialog(BindNodeTiming());
        QVERIFY(dialog);
        QVERIFY(node(14).waitBinaryRequests(1, 3000));
        QVERIFY(node(14).waitBinaryRequests(2, 8000));
        const QList<FakeDatagram> requests = node(14).binaryRequests();
        QVERIFY2(requests[1].msecs - requests[0].msecs >= 2700,
                 qPrintable(QString::number(requests[1].msecs - requests[0].msecs)));
    }

    void pressReleaseSendsNothing()
    {
        fixture();
        auto dialog = openDialog();
        QVERIFY(dialog);
        QSignalSpy dragEnds(dialog.get(), &BindNodeDlg::signalSignalDragEnd);
        MyDragListWidget *list = dialog->listWidget();
        const QPoint press = list->visualItemRect(list->item(0)).center();
        QTest::mousePress(list->viewport(), Qt::LeftButton, {}, press);
        sendMove(list->viewport(), press + QPoint(1, 0));
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, press + QPoint(1, 0));
        for (int i = 0; i < 4; ++i)
            QCoreApplication::processEvents();
        QVERIFY(got(12).isEmpty());
        QCOMPARE(dragEnds.count(), 0);
        QVERIFY(dialog->dragLabel()->isHidden());
        QCOMPARE(entries(list).size(), 3);
    }

    // A drag shows the label and selects the node at its first move; the release hides
    // it and unselects the node. Over a cell the node is bound there and leaves the list;
    // outside the grid nothing is bound.
    void dragToCell_data()
    {
        QTest::addColumn<bool>("overCell");
        QTest::newRow("over cell 1-0") << true;
        QTest::newRow("outside the grid") << false;
    }
    void dragToCell()
    {
        QFETCH(bool, overCell);
        fixture();
        auto dialog = openDialog();
        QVERIFY(dialog);
        QSignalSpy changes(dialog.get(), &BindNodeDlg::signalDataChange);
        QSignalSpy dragEnds(dialog.get(), &BindNodeDlg::signalSignalDragEnd);
        CellFrame *cell = dialog->frame()->cellAt(1, 0);
        const QPoint over = overCell ? cell->mapToGlobal(cell->rect().center())
                                     : dialog->frame()->mapToGlobal(QPoint(-3, 40));

        MyDragListWidget *list = dialog->listWidget();
        QWidget *vp = list->viewport();
        const QPoint press = list->visualItemRect(list->item(0)).center();
        QTest::mousePress(vp, Qt::LeftButton, {}, press);
        const QPoint first = press + QPoint(QApplication::startDragDistance() + 2, 0);
        WallCursor::setReader([vp, first] { return vp->mapToGlobal(first); });
        sendMove(vp, first);
        QTRY_VERIFY_WITH_TIMEOUT(dialog->dragLabel()->isVisible(), 3000);
        QCOMPARE(dialog->dragLabel()->text(), at(12));
        QCOMPARE(dialog->dragLabel()->textFormat(), Qt::PlainText);
        QCOMPARE(dialog->dragLabel()->geometry(), QRect(dialog->mapFromGlobal(vp->mapToGlobal(first)) - QPoint(80, 45),
                                                        QSize(160, 90)));
        QCOMPARE(cmds(got(12)), QStringList{"select1"});
        // Later moves only move the label.
        const QPoint second = first + QPoint(30, 20);
        WallCursor::setReader([vp, second] { return vp->mapToGlobal(second); });
        sendMove(vp, second);
        QTRY_COMPARE_WITH_TIMEOUT(dialog->dragLabel()->geometry().topLeft(),
                                  dialog->mapFromGlobal(vp->mapToGlobal(second)) - QPoint(80, 45), 3000);
        const QRect labelRect(dialog->dragLabel()->mapToGlobal(QPoint(0, 0)), QSize(160, 90));

        WallCursor::setReader([over] { return over; });
        QTest::mouseRelease(vp, Qt::LeftButton, {}, vp->mapFromGlobal(over));
        QTRY_COMPARE_WITH_TIMEOUT(dragEnds.count(), 1, 3000);
        QCOMPARE(dragEnds.at(0).at(0).toRect(), labelRect);
        QCOMPARE(dragEnds.at(0).at(1).toString() + "|" + dragEnds.at(0).at(2).toString(), at(12) + "|<b>x</b>");
        QVERIFY(dialog->dragLabel()->isHidden());
        if (overCell) {
            QTRY_COMPARE_WITH_TIMEOUT(changes.count(), 1, 3000);
            QCOMPARE(cmds(got(12)), (QStringList{"select0"} + kBindCmds));
            QCOMPARE(entries(list), (QStringList{at(11), at(14)}));
            QCOMPARE(cell->ip(), at(12));
            QCOMPARE(cell->findChild<QLabel *>("label_2")->text(), QString("<b>x</b>"));
            QCOMPARE(cell->findChild<QLabel *>("label_2")->textFormat(), Qt::PlainText);
            QCOMPARE(rows("SELECT row || '-' || col FROM dp_wall_node WHERE wall_id = 7 AND ip = '" + at(12) + "'"),
                     QStringList{"1-0"});
            QCOMPARE(rows("SELECT count(*) FROM dp_matrix_outputs WHERE ip = '" + at(12) + "'"), QStringList{"0"});
        } else {
            QCOMPARE(cmds(got(12)), QStringList{"select0"});
            QCOMPARE(changes.count(), 0);
            QCOMPARE(entries(list), (QStringList{at(12), at(11), at(14)}));
            QCOMPARE(rows("SELECT count(*) FROM dp_wall_node WHERE ip <> ''"), QStringList{"0"});
        }
        QCOMPARE(changes.count(), overCell ? 1 : 0);
    }

    // Dropping on an occupied cell first returns the old node to the list (and to the
    // default matrix), then takes the new one off it.
    void dropOnOccupiedCell()
    {
        fixture();
        auto dialog = openDialog();
        QVERIFY(dialog);
        CellFrame *cell = dialog->frame()->cellAt(0, 1);
        const QPoint over = cell->mapToGlobal(cell->rect().center());
        QVERIFY(dragEntry(*dialog, at(12), over));
        QTRY_COMPARE_WITH_TIMEOUT(cell->ip(), at(12), 3000);
        QTRY_COMPARE_WITH_TIMEOUT(entries(dialog->listWidget()), (QStringList{at(11), at(14)}), 3000);
        got(12);
        got(11);

        QStringList seenAtChange;
        connect(dialog.get(), &BindNodeDlg::signalDataChange, this,
                [&] { seenAtChange << entries(dialog->listWidget()).join(','); });
        QVERIFY(dragEntry(*dialog, at(11), over));
        QTRY_COMPARE_WITH_TIMEOUT(seenAtChange.size(), 2, 3000);
        QCOMPARE(seenAtChange, (QStringList{QStringList{at(11), at(14), at(12)}.join(','),
                                            QStringList{at(14), at(12)}.join(',')}));
        QCOMPARE(cell->ip(), at(11));
        QCOMPARE(cmds(got(12)).mid(0, 3), (QStringList{"unbindaudio", "deletewall", "newmatrix"}));
        QCOMPARE(cmds(got(11)), (QStringList{"select1", "select0"} + kBindCmds));
        QCOMPARE(rows("SELECT wall_id FROM dp_matrix_outputs WHERE ip = '" + at(12) + "'"), QStringList{"0"});
        // The returned entry shows its name as the characters they are.
        QCOMPARE(entryLabel(dialog->listWidget(), 1)->text(), QString("<b>x</b>"));
        QCOMPARE(entryLabel(dialog->listWidget(), 1)->textFormat(), Qt::PlainText);
    }

    // A cell the database holds no row for cannot take a node: the drop is refused with
    // "绑定失败", and the node stays in the list and in the default matrix.
    void dropOnCellWithoutRow()
    {
        fixture();
        QCOMPARE(m_fx.db->mainExec("DELETE FROM dp_wall_node WHERE wall_id = 7 AND row = 1 AND col = 1"), 0);
        auto dialog = openDialog();
        QVERIFY(dialog);
        QSignalSpy changes(dialog.get(), &BindNodeDlg::signalDataChange);
        CellFrame *cell = dialog->frame()->cellAt(1, 1);
        QVERIFY(cell);
        QVERIFY(dragEntry(*dialog, at(12), cell->mapToGlobal(cell->rect().center())));
        QTRY_COMPARE_WITH_TIMEOUT(m_fx.prompt->shown, QStringList{"提示|绑定失败"}, 3000);
        QCOMPARE(cmds(got(12)), (QStringList{"select1", "select0"}));
        QCOMPARE(changes.count(), 0);
        QVERIFY(cell->ip().isEmpty());
        QCOMPARE(entries(dialog->listWidget()), (QStringList{at(12), at(11), at(14)}));
        QCOMPARE(rows("SELECT wall_id FROM dp_matrix_outputs WHERE ip = '" + at(12) + "'"), QStringList{"0"});
        QCOMPARE(rows("SELECT count(*) FROM dp_wall_node WHERE ip <> ''"), QStringList{"0"});
    }

    // "清除": No changes nothing; Yes returns every bound node to the list and tells
    // once; Yes on a wall without bound nodes tells nothing.
    void clearAll_data()
    {
        QTest::addColumn<bool>("bound");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QString>("listAfter");
        QTest::addColumn<int>("changes");
        QTest::newRow("no") << true << false << "12,14" << 0;
        QTest::newRow("yes") << true << true << "12,14,11" << 1;
        QTest::newRow("yes without nodes") << false << true << "12,11,14" << 0;
    }
    void clearAll()
    {
        QFETCH(bool, bound);
        QFETCH(bool, yes);
        QFETCH(QString, listAfter);
        QFETCH(int, changes);
        fixture();
        if (bound) {
            const QByteArray ip = at(11).toUtf8();
            QCOMPARE(SQLiteDB::WallNodeTable().addWallNode(kWallId, ip.constData(), 1, 1), 0);
            QCOMPARE(m_fx.db->mainExec("DELETE FROM dp_matrix_outputs WHERE ip = '" + at(11) + "'"), 0);
        }
        auto dialog = openDialog();
        QVERIFY(dialog);
        QSignalSpy changed(dialog.get(), &BindNodeDlg::signalDataChange);
        m_fx.prompt->reply = yes ? QMessageBox::Yes : QMessageBox::No;
        dialog->findChild<QPushButton *>("pushButton_2")->click();
        QTRY_COMPARE_WITH_TIMEOUT(m_fx.prompt->shown, QStringList{"取消绑定|是否取消该屏组的所有绑定的节点？"}, 3000);
        QCoreApplication::processEvents();
        QStringList hosts;
        for (const QString &ip : entries(dialog->listWidget()))
            hosts << ip.section('.', 3);
        QCOMPARE(hosts.join(','), listAfter);
        QCOMPARE(changed.count(), changes);
        QCOMPARE(dialog->frame()->cellAt(1, 1)->ip(), bound && !yes ? at(11) : QString());
        const QStringList freed{"unbindaudio", "deletewall", "newmatrix", "setprotocol", "setvoattr", "setkeylock"};
        QCOMPARE(cmds(got(11)), bound && yes ? freed : QStringList());
    }

    // The whole flow from the wall list: a 2 x 2 wall of board 56 is created, the binding
    // dialog opens, a decoder is dragged onto a cell, and it is stored there and has left
    // the default matrix.
    void createAndBind()
    {
        fixture();
        OutputWidget page;
        QString boundCell;
        int wallId = -1;
        m_fx.prompt->look = [&](QDialog *d) {
            auto *bind = qobject_cast<BindNodeDlg *>(d);
            if (!bind)
                return;
            wallId = bind->wallId();
            bind->resize(900, 600);
            bind->show();
            if (!QTest::qWaitForWindowExposed(bind))
                return;
            CellFrame *cell = bind->frame()->cellAt(0, 0);
            if (!dragEntry(*bind, at(14), cell->mapToGlobal(cell->rect().center())))
                return;
            if (QTest::qWaitFor([cell] { return !cell->ip().isEmpty(); }, 3000))
                boundCell = cell->ip();
        };
        m_fx.prompt->answers = {DialogPrompt::Answer{{{"rowComboBox", 1}, {"colComboBox", 1}, {"nodeMode", 1}},
                                                     "m_addBtn", true}};
        page.findChild<QPushButton *>("wallButton")->click();
        QTRY_COMPARE_WITH_TIMEOUT(m_fx.prompt->dialogs, (QStringList{"CreateScreenDlg", "BindNodeDlg"}), 10000);
        QCOMPARE(boundCell, at(14));
        QVERIFY(wallId != kWallId);
        QCOMPARE(rows("SELECT wall_id || '|' || row || '-' || col FROM dp_wall_node WHERE ip = '" + at(14) + "'"),
                 QStringList{QString::number(wallId) + "|0-0"});
        QCOMPARE(rows("SELECT node_type || '|' || rows || '|' || cols FROM dp_wall WHERE id = " + QString::number(wallId)),
                 QStringList{"56|2|2"});
        QCOMPARE(rows("SELECT count(*) FROM dp_matrix_outputs WHERE ip = '" + at(14) + "'"), QStringList{"0"});
    }

    // Closing the dialog ends its searching: no search datagram after it is gone.
    void destructionStopsSearch()
    {
        fixture();
        auto dialog = openDialog(BindNodeTiming{100});
        QVERIFY(dialog);
        QVERIFY(node(11).waitBinaryRequests(3, 3000));
        dialog.reset();
        const int sent = node(11).binaryRequests().size();
        QTest::qWait(500);
        QCOMPARE(node(11).binaryRequests().size(), sent);
    }

    // A compact cell hides its node and resolution labels; bound, also its position,
    // leaving only the close button.
    void compactCell_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<QString>("free");  // position, resolution, node label, close button shown
        QTest::addColumn<QString>("bound");
        QTest::newRow("80 high") << 80 << "1000" << "0001";
        QTest::newRow("100 high") << 100 << "1000" << "0001";
        QTest::newRow("101 high") << 101 << "1110" << "1111";
    }
    void compactCell()
    {
        QFETCH(int, height);
        QFETCH(QString, free);
        QFETCH(QString, bound);
        CellFrame cell;
        cell.resize(200, height);
        cell.show();
        QVERIFY(QTest::qWaitForWindowExposed(&cell));
        const auto shown = [&cell] {
            QString s;
            for (const char *name : {"label", "label_3", "label_2", "pushButton"})
                s += cell.findChild<QWidget *>(name)->isHidden() ? '0' : '1';
            return s;
        };
        QCOMPARE(cell.compact(), height <= 100);
        QCOMPARE(shown(), free);
        cell.setNode("10.1.1.1", "<i>n</i>");
        QCOMPARE(shown(), bound);
        for (const char *name : {"label", "label_3", "label_2"}) {
            auto *label = cell.findChild<CellLabel *>(name);
            QVERIFY(label);
            QVERIFY(!label->acceptDrops());
            QCOMPARE(label->nodeText(), QString("<i>n</i>"));
            QCOMPARE(label->textFormat(), Qt::PlainText);
        }
        cell.setNode("", "");
        QCOMPARE(shown(), free);
    }

    // The 1-pixel black frame always; the highlight fill only with highlighting on.
    void cellPainting_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("state");
        QTest::addColumn<QColor>("fill");
        QTest::newRow("off, state 2") << false << 2 << QColor();
        QTest::newRow("on, state 0") << true << 0 << QColor();
        QTest::newRow("on, state 1") << true << 1 << QColor(64, 158, 255, 60);
        QTest::newRow("on, state 2") << true << 2 << QColor(78, 113, 242, 160);
    }
    void cellPainting()
    {
        QFETCH(bool, enabled);
        QFETCH(int, state);
        QFETCH(QColor, fill);
        CellFrame cell;
        cell.resize(120, 150);
        cell.show();
        QVERIFY(QTest::qWaitForWindowExposed(&cell));
        const QImage plain = cell.grab().toImage().convertToFormat(QImage::Format_RGB32);
        cell.setHighlightEnabled(enabled);
        cell.setHighlight(state);
        const QImage picture = cell.grab().toImage().convertToFormat(QImage::Format_RGB32);
        for (const QPoint corner : {QPoint(0, 0), QPoint(119, 0), QPoint(0, 149), QPoint(119, 149), QPoint(60, 149)})
            QCOMPARE(picture.pixelColor(corner), QColor(Qt::black));
        // Inside, below the labels' texts: the background, alone or under the fill.
        const QPoint inside(3, 140);
        const QColor under = plain.pixelColor(inside);
        QColor expected = under;
        if (fill.isValid()) {
            const double a = fill.alphaF();
            expected = QColor(qRound(under.red() * (1 - a) + fill.red() * a),
                              qRound(under.green() * (1 - a) + fill.green() * a),
                              qRound(under.blue() * (1 - a) + fill.blue() * a));
        }
        const QColor p = picture.pixelColor(inside);
        QVERIFY2(qAbs(p.red() - expected.red()) <= 2 && qAbs(p.green() - expected.green()) <= 2 &&
                     qAbs(p.blue() - expected.blue()) <= 2,
                 qPrintable(p.name() + " vs " + expected.name()));
    }

    // Text drops are taken and reported while drops are on; other drops are not.
    void cellLabelDrop()
    {
        CellLabel label;
        QVERIFY(label.acceptDrops());
        // Node names are plain text once Qt polishes the label, as showing it does.
        label.ensurePolished();
        QCOMPARE(label.textFormat(), Qt::PlainText);
        QSignalSpy dropped(&label, &CellLabel::signalDrop);
        QMimeData text;
        text.setText("127.0.0.9");
        QDragEnterEvent enter(QPoint(2, 2), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&label, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(2, 2), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&label, &drop);
        QVERIFY(drop.isAccepted());
        QCOMPARE(dropped.count(), 1);
        QCOMPARE(dropped.at(0).at(0).toString(), QString("127.0.0.9"));

        QMimeData picture;
        picture.setImageData(QImage(2, 2, QImage::Format_RGB32));
        QDropEvent other(QPointF(2, 2), Qt::CopyAction, &picture, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&label, &other);
        QVERIFY(!other.isAccepted());
        QCOMPARE(dropped.count(), 1);

        label.setAcceptDrops(false);
        QDragEnterEvent refused(QPoint(2, 2), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&label, &refused);
        QVERIFY(!refused.isAccepted());
    }

    // Each state of the drawn dialog in the hue it stands for, as text that reads on what
    // it is drawn on (4.5:1), and the bound cell's close cross as a mark (3:1): the list's
    // entries on line and off line on their navy, the bound cell's node and resolution
    // on the dialog's light grey.
    void statesRead_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<int>("hue"); // -1: any
        QTest::addColumn<double>("least");
        QTest::newRow("decoder on line") << "online" << 120 << 4.5;
        QTest::newRow("decoder off line") << "offline" << 0 << 4.5;
        QTest::newRow("bound node") << "node" << 0 << 4.5;
        QTest::newRow("bound resolution") << "resolution" << 300 << 4.5;
        QTest::newRow("bound cell's close cross") << "close" << -1 << 3.0;
    }
    void statesRead()
    {
        QFETCH(QString, what);
        QFETCH(int, hue);
        QFETCH(double, least);
        auto dialog = openWithStates();
        QVERIFY(dialog);
        CellFrame *cell = dialog->frame()->cellAt(0, 1);
        QWidget *probe = nullptr;
        if (what == "online" || what == "offline")
            probe = entryLabel(dialog->listWidget(), what == "online" ? 0 : 1);
        else
            probe = cell->findChild<QWidget *>(what == "node" ? "label_2" : what == "resolution" ? "label_3" : "pushButton");
        QVERIFY(probe && probe->isVisible());
        const QImage picture = dialog->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QColor back, ink;
        const double ratio = inkContrast(picture, QRect(probe->mapTo(dialog.get(), QPoint(0, 0)), probe->size()), &back, &ink);
        const QString figure = QStringLiteral("%1: %2 on %3, %4:1").arg(what, ink.name(), back.name()).arg(ratio, 0, 'f', 2);
        qInfo().noquote() << figure;
        QVERIFY2(ratio >= least, qPrintable(figure));
        if (hue >= 0) {
            const int off = qAbs(ink.hsvHue() - hue);
            QVERIFY2(ink.hsvSaturation() > 60 && qMin(off, 360 - off) <= 15, qPrintable(figure));
        }
    }

    // The picture kept for CI: a 2 x 2 wall with one bound cell and a list of one
    // online and one offline decoder. Probes: the entries' text colours, and the close
    // button in the bound cell only.
    void screenshot()
    {
        auto dialog = openWithStates();
        QVERIFY(dialog);
        MyDragListWidget *list = dialog->listWidget();

        const QImage picture = dialog->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QVERIFY(keepArtifact(picture, "bindnodedlg-binding.png"));
        QString entryProbes;
        for (int i = 0; i < 2; ++i) {
            QLabel *label = entryLabel(list, i);
            const QRect area(label->mapTo(dialog.get(), QPoint(0, 0)), label->size());
            entryProbes += pixelsOfHue(picture, area, 'G') > 5 ? 'G' : '-';
            entryProbes += pixelsOfHue(picture, area, 'R') > 5 ? 'R' : '-';
        }
        QCOMPARE(entryProbes, QString("G--R"));
        QString closeProbes;
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 2; ++c) {
                auto *close = dialog->frame()->cellAt(r, c)->findChild<QPushButton *>("pushButton");
                const QRect area(close->mapTo(dialog.get(), QPoint(0, 0)), close->size());
                const bool cross = close->isVisible() && pixelsNear(picture, area, QColor(64, 64, 64)) > 5;
                closeProbes += cross ? 'X' : '-';
            }
        QCOMPARE(closeProbes, QString("-X--"));
    }
};

VELSTRO_ISOLATED_TEST_MAIN(TestBindNodeDlg, QApplication)

#include "tst_bindnodedlg.moc"
