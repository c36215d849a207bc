// The sortable table cells, the table whose rows move by dragging, and the node list
// whose items are dragged onto a wall.
#include "widgets/moveswaptablewidget.h"
#include "widgets/mydraglistwidget.h"
#include "widgets/sorttableitems.h"

#include "testenv.h"

#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

namespace {

// The event goes out synchronously through sendEvent, so the handler has finished by the time this
// returns. `button` is the one that changed and `buttons` is the state held afterwards: a press
// passes left and left, a move during a drag passes none and left, a release passes left and none.
void sendMouse(QWidget *widget, QEvent::Type type, const QPoint &pos, Qt::MouseButton button,
               Qt::MouseButtons buttons)
{
    QMouseEvent event(type, pos, widget->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

QStringList column(const QTableWidget &table, int c)
{
    QStringList texts;
    for (int row = 0; row < table.rowCount(); ++row)
        texts << (table.item(row, c) ? table.item(row, c)->text() : QString("<none>"));
    return texts;
}

// A drop reaches a view only through a running drag, which a test cannot hold open;
// the table's drop handler is called directly with the event the drag would deliver.
class DropTable : public MoveSwapTableWidget
{
public:
    using MoveSwapTableWidget::MoveSwapTableWidget;
    // dropEvent is a protected handler, hence the forwarding from a derived class. The caller
    // keeps the event and can read its accepted flag afterwards.
    void drop(QDropEvent *event) { dropEvent(event); }
};

} // namespace

class TestListTables : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void order_data();
    void order();
    void ipValue_data();
    void ipValue();
    void ipSortsAColumn();
    void moveSwapSetup();
    void moveSwapDrop_data();
    void moveSwapDrop();
    void moveSwapDropWithoutCurrentRow();
    void dragListInsert();
    void dragListDragFromItem();
    void dragListEmitsNothing_data();
    void dragListEmitsNothing();
    void dragListDelete();

private:
    // Created once in initTestCase and kept until the test object goes, so the environment
    // outlives every test function.
    QScopedPointer<TestEnv> m_env;
};

void TestListTables::initTestCase()
{
    // A failed check in initTestCase makes Qt Test skip the remaining test functions, so none of
    // them runs without a valid environment.
    m_env.reset(new TestEnv(false));
    QVERIFY(m_env->isValid());
}

// Both cell kinds, a against b: whether a sorts first, and whether b does.
void TestListTables::order_data()
{
    QTest::addColumn<bool>("address"); // IPTableWidgetItem, else NumberTableWidgetItem
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    // The two flags pin down a strict ordering: at most one of them is true in a row, and both are
    // false where the values are equal. An operator that answered "less or equal" would fail those
    // rows.
    QTest::addColumn<bool>("aFirst");
    QTest::addColumn<bool>("bFirst");
    QTest::newRow("ip last part 3 before 20") << true << "192.168.1.3" << "192.168.1.20" << true << false;
    QTest::newRow("ip last part 9 before 10") << true << "10.0.0.9" << "10.0.0.10" << true << false;
    QTest::newRow("ip short .3 before .20") << true << ".3" << ".20" << true << false;
    // By text "10" would come before "9"; by value the first part decides, whatever the later
    // parts hold.
    QTest::newRow("ip first part first") << true << "10.0.0.1" << "9.255.255.255" << false << true;
    QTest::newRow("ip top of the range is unsigned") << true << "255.255.255.255" << "128.0.0.0" << false << true;
    QTest::newRow("ip missing parts are 0") << true << "1.2" << "1.2.0.0" << false << false;
    QTest::newRow("ip missing parts sort low") << true << "1.2" << "1.2.0.1" << true << false;
    QTest::newRow("ip not a number is 0") << true << "abc" << "0.0.0.1" << true << false;
    QTest::newRow("ip empty is 0.0.0.0") << true << "" << "0.0.0.0" << false << false;
    QTest::newRow("ip a fifth part is ignored") << true << "1.2.3.4.9" << "1.2.3.4" << false << false;
    QTest::newRow("number: not a number is 0") << false << "12" << "x" << false << true;
    QTest::newRow("number: by value, not by text") << false << "9" << "10" << true << false;
    QTest::newRow("number: negative") << false << "-3" << "2" << true << false;
    QTest::newRow("number: equal") << false << "abc" << "0" << false << false;
}

void TestListTables::order()
{
    QFETCH(bool, address);
    QFETCH(QString, a);
    QFETCH(QString, b);
    // Returning the base pointer makes the comparisons below go through the virtual operator< of
    // QTableWidgetItem, the same call a table makes when it sorts.
    auto make = [address](const QString &text) -> QTableWidgetItem * {
        if (address)
            return new IPTableWidgetItem(text);
        return new NumberTableWidgetItem(text);
    };
    // These items never enter a table, so nothing else would delete them.
    const QScopedPointer<QTableWidgetItem> first(make(a));
    const QScopedPointer<QTableWidgetItem> second(make(b));
    QTEST(*first < *second, "aFirst");
    QTEST(*second < *first, "bFirst");
}

void TestListTables::ipValue_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<quint32>("value");
    // The first part is the most significant byte: 192 * 16777216 + 168 * 65536 + 1 * 256 + 10 =
    // 3232235786.
    QTest::newRow("address") << "192.168.1.10" << quint32(3232235786u);
    QTest::newRow("two parts") << "1.2" << quint32(16908288u);
    QTest::newRow("empty parts") << "1..3." << quint32(16777984u);
    // The unreadable part alone becomes 0 and the others still count: 10 * 16777216 + 1 =
    // 167772161.
    QTest::newRow("one part not a number") << "10.x.0.1" << quint32(167772161u);
    QTest::newRow("nothing") << "" << quint32(0u);
}

void TestListTables::ipValue()
{
    QFETCH(QString, text);
    QTEST(IPTableWidgetItem::addressValue(text), "value");
}

void TestListTables::ipSortsAColumn()
{
    QTableWidget table(4, 1);
    const QStringList addresses{"10.0.0.20", "9.1.1.1", "10.0.0.3", "10.0.1.0"};
    for (int row = 0; row < addresses.size(); ++row)
        table.setItem(row, 0, new IPTableWidgetItem(addresses.at(row)));
    table.sortItems(0);
    QCOMPARE(column(table, 0), (QStringList{"9.1.1.1", "10.0.0.3", "10.0.0.20", "10.0.1.0"}));
}

void TestListTables::moveSwapSetup()
{
    // Nothing is configured here: the constructor alone has to leave the table ready for moving
    // whole rows within itself.
    MoveSwapTableWidget table;
    QVERIFY(table.dragEnabled());
    QCOMPARE(table.dragDropMode(), QAbstractItemView::InternalMove);
    QVERIFY(table.showDropIndicator());
    QCOMPARE(table.selectionBehavior(), QAbstractItemView::SelectRows);
}

// Three rows of two columns; the current row is dropped on a row, or below the last.
void TestListTables::moveSwapDrop_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("onto"); // -1: below the last row
    QTest::addColumn<QStringList>("order");
    // The dragged row ends at the index of the row it was dropped on and the rows between shift by
    // one. It is no exchange of two rows, which would give 2, 1, 0 here.
    QTest::newRow("0 onto 2") << 0 << 2 << QStringList{"1", "2", "0"};
    QTest::newRow("2 onto 0") << 2 << 0 << QStringList{"2", "0", "1"};
    QTest::newRow("0 below the last") << 0 << -1 << QStringList{"1", "2", "0"};
    QTest::newRow("1 below the last") << 1 << -1 << QStringList{"0", "2", "1"};
    // For neighbours the shift and an exchange look alike; the rows two apart are the ones that
    // tell them apart.
    QTest::newRow("0 onto 1") << 0 << 1 << QStringList{"1", "0", "2"};
    QTest::newRow("2 onto 1") << 2 << 1 << QStringList{"0", "2", "1"};
    QTest::newRow("1 onto itself") << 1 << 1 << QStringList{"0", "1", "2"};
}

void TestListTables::moveSwapDrop()
{
    QFETCH(int, from);
    QFETCH(int, onto);
    QFETCH(QStringList, order);
    DropTable table;
    table.setRowCount(3);
    table.setColumnCount(2);
    for (int row = 0; row < 3; ++row) {
        table.setItem(row, 0, new QTableWidgetItem(QString::number(row)));
        // The second column carries the row's number too, so the test notices when a move takes
        // along only the first cell.
        table.setItem(row, 1, new QTableWidgetItem(QString("name %1").arg(row)));
    }
    table.resize(300, 300);
    table.show();
    // The drop position is computed from item rectangles, which are dependable only once the shown
    // table has been laid out.
    QVERIFY(QTest::qWaitForWindowExposed(&table));
    // The current cell decides which row moves; the event below names only the target.
    table.setCurrentCell(from, 0);

    const QRect last = table.visualItemRect(table.item(2, 0));
    // Twenty pixels under the last row's bottom edge there is no item, which is how a drop below
    // the last row looks to the table.
    const QPoint at = onto >= 0 ? table.visualItemRect(table.item(onto, 0)).center() : QPoint(last.center().x(), last.bottom() + 20);
    // Guards the setup: larger row heights could push the point out of the viewport, and the case
    // would no longer describe a drop on the table.
    QVERIFY(at.y() < table.viewport()->height());
    // The data stays empty and must outlive the event, which holds only a pointer to it.
    QMimeData mime;
    QDropEvent drop(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    table.drop(&drop);

    // Checked first, since a move that inserts a row without removing the old one would leave
    // four.
    QCOMPARE(table.rowCount(), 3);
    QCOMPARE(column(table, 0), order);
    QStringList names;
    for (const QString &row : order)
        names << "name " + row;
    QCOMPARE(column(table, 1), names);
    // Not accepted as a move, so the view the drag came from does not clear the moved cells.
    QVERIFY(!drop.isAccepted());
}

void TestListTables::moveSwapDropWithoutCurrentRow()
{
    DropTable table;
    table.setRowCount(3);
    table.setColumnCount(1);
    for (int row = 0; row < 3; ++row)
        table.setItem(row, 0, new QTableWidgetItem(QString::number(row)));
    table.resize(300, 300);
    table.show();
    QVERIFY(QTest::qWaitForWindowExposed(&table));
    // Cleared only after the window is exposed, because a view that receives focus may choose a
    // current cell itself.
    table.setCurrentItem(nullptr);
    QCOMPARE(table.currentRow(), -1);
    QMimeData mime;
    // Row 1 is a valid target, so the missing current row is the only reason for the order to stay
    // as it was.
    QDropEvent drop(table.visualItemRect(table.item(1, 0)).center(), Qt::MoveAction, &mime, Qt::LeftButton,
                    Qt::NoModifier);
    table.drop(&drop);
    QCOMPARE(column(table, 0), (QStringList{"0", "1", "2"}));
}

void TestListTables::dragListInsert()
{
    MyDragListWidget list;
    list.onInsertItem("10.0.0.5", "");
    list.onInsertItem("10.0.0.6", "node six");
    QCOMPARE(list.count(), 2);
    QCOMPARE(list.sizeIncrement(), QSize(160, 90));
    // An item without a name shows its address. The fallback is for the label only: the stored
    // name, compared further down, remains empty.
    const QStringList shown{"10.0.0.5", "node six"};
    const QStringList names{"", "node six"};
    for (int row = 0; row < 2; ++row) {
        QListWidgetItem *item = list.item(row);
        auto *label = qobject_cast<QLabel *>(list.itemWidget(item));
        QVERIFY(label);
        QCOMPARE(label->text(), shown.at(row));
        QCOMPARE(label->alignment(), Qt::AlignCenter);
        QCOMPARE(label->styleSheet(), QString("background-color: rgb(61,71,131);color:#ffffff;"));
        QCOMPARE(item->sizeHint(), QSize(160, 90));
        QCOMPARE(item->textAlignment(), int(Qt::AlignCenter));
        // Three values travel with an item: the label's address as an integer, the node's address,
        // and its name.
        QCOMPARE(item->data(Qt::UserRole + 1).toLongLong(), qint64(reinterpret_cast<quintptr>(label)));
        QCOMPARE(item->data(Qt::UserRole + 2).toString(), QString(row ? "10.0.0.6" : "10.0.0.5"));
        QCOMPARE(item->data(Qt::UserRole + 3).toString(), names.at(row));
    }
}

// A shown 400 x 400 node list holding one item, with spies on its drag signals.
struct DragListStage
{
    DragListStage(const QString &ip, const QString &name) : started(&list, &MyDragListWidget::startDrag),
                                                             ended(&list, &MyDragListWidget::endDrag)
    {
        list.resize(400, 400);
        list.onInsertItem(ip, name);
        list.show();
    }
    void send(QEvent::Type type, const QPoint &pos, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        // An item view receives its mouse events through the viewport, and visualItemRect gives
        // viewport coordinates too, so positions need no conversion.
        sendMouse(list.viewport(), type, pos, button, buttons);
    }
    QPoint itemCentre() const { return list.visualItemRect(list.item(0)).center(); }

    // Members are built in the order of declaration, so the list has to stand before the spies
    // that connect to it; it is also destroyed after them.
    MyDragListWidget list;
    QSignalSpy started;
    QSignalSpy ended;
};

// A press on an item, two moves past the drag distance and a release: two starts, one end.
void TestListTables::dragListDragFromItem()
{
    DragListStage stage("10.0.0.5", "five");
    QVERIFY(QTest::qWaitForWindowExposed(&stage.list));
    const QPoint press = stage.itemCentre();
    const int distance = QApplication::startDragDistance();

    stage.send(QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton);
    // With a drag distance of 10 the moves are 9, 10 and then further: one pixel short emits
    // nothing, and reaching the distance exactly is enough. Each later move with the button held
    // emits again, hence the two starts.
    stage.send(QEvent::MouseMove, press + QPoint(distance - 1, 0), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(stage.started.count(), 0);
    stage.send(QEvent::MouseMove, press + QPoint(distance, 0), Qt::NoButton, Qt::LeftButton);
    stage.send(QEvent::MouseMove, press + QPoint(distance, 3), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(stage.started.count(), 2);
    QCOMPARE(stage.started.at(1), (QList<QVariant>{"10.0.0.5", "five"}));
    QCOMPARE(stage.ended.count(), 0);
    // Moves without the left button are the list's own.
    stage.send(QEvent::MouseMove, press + QPoint(distance * 3, 0), Qt::NoButton, Qt::NoButton);
    QCOMPARE(stage.started.count(), 2);
    stage.send(QEvent::MouseButtonRelease, press, Qt::LeftButton, Qt::NoButton);
    QCOMPARE(stage.ended.count(), 1);
    QCOMPARE(stage.ended.at(0), (QList<QVariant>{"10.0.0.5", "five"}));
    // The address is forgotten at the release.
    stage.send(QEvent::MouseButtonRelease, press, Qt::LeftButton, Qt::NoButton);
    QCOMPARE(stage.ended.count(), 1);
}

// A press on an empty area, or on an item without an address, then a drag: nothing.
void TestListTables::dragListEmitsNothing_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("onItem");
    QTest::newRow("empty area") << "10.0.0.5" << false;
    QTest::newRow("item without address") << "" << true;
}

void TestListTables::dragListEmitsNothing()
{
    QFETCH(QString, address);
    QFETCH(bool, onItem);
    DragListStage stage(address, "named");
    QVERIFY(QTest::qWaitForWindowExposed(&stage.list));
    // Items are 90 pixels high and the list holds one, so y = 350 lies well below it. The next
    // check confirms that for both rows.
    const QPoint press = onItem ? stage.itemCentre() : QPoint(200, 350);
    QCOMPARE(stage.list.itemAt(press) != nullptr, onItem);
    stage.send(QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton);
    // The moves reach 150 pixels in steps of 30. From x = 200 that ends at 350, still inside the
    // 400 pixel wide list.
    for (int step = 1; step <= 5; ++step)
        stage.send(QEvent::MouseMove, press + QPoint(step * 30, 0), Qt::NoButton, Qt::LeftButton);
    stage.send(QEvent::MouseButtonRelease, press + QPoint(150, 0), Qt::LeftButton, Qt::NoButton);
    QCOMPARE(stage.started.count(), 0);
    QCOMPARE(stage.ended.count(), 0);
}

void TestListTables::dragListDelete()
{
    MyDragListWidget list;
    list.onInsertItem("10.0.0.5", "five");
    list.onInsertItem("10.0.0.6", "six");
    list.onInsertItem("10.0.0.7", "seven");
    // A QPointer turns null when its object is destroyed, which lets the test see that removing
    // the item also frees its label.
    QPointer<QWidget> label = list.itemWidget(list.item(1));
    QVERIFY(label);
    // The name given here matches no item, so only the address can select the one to remove.
    list.onDeleteItem("10.0.0.6", "another name");
    QCOMPARE(list.count(), 2);
    QCOMPARE(list.item(0)->data(Qt::UserRole + 2).toString(), QString("10.0.0.5"));
    QCOMPARE(list.item(1)->data(Qt::UserRole + 2).toString(), QString("10.0.0.7"));
    // No event loop runs in this function, so a deletion left to deleteLater has to be delivered
    // explicitly before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(label.isNull());
    // An unknown address changes nothing.
    list.onDeleteItem("10.0.0.9", "six");
    QCOMPARE(list.count(), 2);
    // The label of a remaining row must survive both calls.
    QVERIFY(list.itemWidget(list.item(1)));
}

// Supplies main with a QApplication, which widgets require. The moc output is included below
// because the test class is declared in a source file.
QTEST_MAIN(TestListTables)
#include "tst_listtables.moc"
