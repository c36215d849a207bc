// The wall selector strip on real database files: what it lists and in which order,
// when it hides itself, its entry sizes, paging with the two arrows, selection and its
// signal, restyling, and a grab of a paged horizontal strip.
#include "wall/screenbuttonlistframe.h"

#include "db/matrixtable.h"
#include "db/walltable.h"
#include "widgets/myqbutton.h"
#include "widgets/mystatusbutton.h"

#include "artifacts.h"
#include "dbtestutil.h"
#include "grabprobe.h"
#include "testenv.h"
#include "wallrows.h"

#include <QLayout>
#include <QListWidget>
#include <QSignalSpy>
#include <QtTest>

#include <cstring>

namespace {

const QColor kBackdrop(0, 0, 255);

bool storeWall(int id, const QByteArray &name, int sort = 0)
{
    WallData wall = wall2x2(id);
    std::memset(wall.name, 0, sizeof wall.name);
    std::strncpy(wall.name, name.constData(), sizeof wall.name - 1);
    wall.sort = sort;
    wall.place_id = 1;
    return SQLiteDB::WallTable().insertOne(&wall) == 0;
}

bool storeMatrix(int id, const QByteArray &name)
{
    MatrixInfo matrix;
    std::memset(&matrix, 0, sizeof matrix);
    matrix.id = id;
    std::strncpy(matrix.name, name.constData(), sizeof matrix.name - 1);
    matrix.row = 2;
    matrix.col = 2;
    matrix.place_id = 1;
    return SQLiteDB::MatrixTable().insertOne(matrix) == 0;
}

// n walls named W1 .. Wn with ids 1 .. n.
bool storeWalls(int n)
{
    for (int i = 1; i <= n; ++i)
        if (!storeWall(i, "W" + QByteArray::number(i)))
            return false;
    return true;
}

// "type id name" of every entry, in list order.
QStringList entriesOf(const ScreenButtonListFrame &strip)
{
    QStringList out;
    for (const WallButtonEntry &e : strip.entries())
        out.append(QString("%1 %2 %3").arg(e.wallType).arg(e.id).arg(e.name));
    return out;
}

// The status of every entry button, in list order ("0" is the selected look).
QString statusesOf(const ScreenButtonListFrame &strip)
{
    QString out;
    for (int row = 0; row < strip.listWidget()->count(); ++row)
        out += strip.buttonAt(row) ? QString::number(strip.buttonAt(row)->status()) : QString("?");
    return out;
}

// The rows not hidden, as "0 1 2".
QString shownRows(const ScreenButtonListFrame &strip)
{
    QStringList rows;
    for (int row = 0; row < strip.listWidget()->count(); ++row)
        if (!strip.listWidget()->isRowHidden(row))
            rows.append(QString::number(row));
    return rows.join(' ');
}

// "prev next" content-hidden flags of the arrows.
QString arrowsOf(const ScreenButtonListFrame &strip)
{
    return QString("%1 %2").arg(strip.prevButton()->contentHidden()).arg(strip.nextButton()->contentHidden());
}

} // namespace

class TestScreenButtonListFrame : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void form();
    void listsWallsThenMatrices();
    void matricesOnlyAndCutNames_data();
    void matricesOnlyAndCutNames();
    void hiddenWithFewEntries_data();
    void hiddenWithFewEntries();
    void perPageAndPageCount_data();
    void perPageAndPageCount();
    void pagingForwardAndBack();
    void previousOnFreshStripDoesNothing();
    void entrySize_data();
    void entrySize();
    void resizeItemsAppliesNewSize();
    void layouts();
    void selection();
    void buildForgetsSelection();
    void restyleAfterSelection();
    void shownEntryIsMarked();
    void arrowAndListSlots();
    void screenshot();

private:
    // A strip on a shown host, laid out horizontally w x h and built.
    ScreenButtonListFrame *buildStrip(int w, int h, int perPage, int vertical = 0);

    QScopedPointer<TestEnv> m_env;
    QScopedPointer<FreshDb> m_db;
    QScopedPointer<QWidget> m_host;
};

void TestScreenButtonListFrame::initTestCase()
{
    m_env.reset(new TestEnv(false));
    QVERIFY(m_env->isValid());
}

void TestScreenButtonListFrame::init()
{
    m_db.reset(new FreshDb);
    QVERIFY(m_db->files.isValid());
    m_host.reset(makeBackdrop(kBackdrop, QSize(700, 400)));
    m_host->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_host.data()));
}

void TestScreenButtonListFrame::cleanup()
{
    m_host.reset();
    m_db.reset();
}

ScreenButtonListFrame *TestScreenButtonListFrame::buildStrip(int w, int h, int perPage, int vertical)
{
    auto *strip = new ScreenButtonListFrame(m_host.data());
    strip->setGeometry(0, 0, w, h);
    strip->setSize(w, h);
    strip->setDirection(vertical);
    strip->setPlaceId(1, perPage);
    strip->show();
    return strip;
}

void TestScreenButtonListFrame::form()
{
    ScreenButtonListFrame strip;
    QCOMPARE(strip.objectName(), QString("ScreenButtonListFrame"));
    QCOMPARE(strip.size(), QSize(375, 110));
    QCOMPARE(strip.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    QCOMPARE(strip.listWidget()->objectName(), QString("listWidget"));
    QCOMPARE(strip.findChild<MyQButton *>("prevBtn"), strip.prevButton());
    QCOMPARE(strip.findChild<MyQButton *>("nextBtn"), strip.nextButton());
    QCOMPARE(strip.prevButton()->text(), QString());
    QCOMPARE(strip.vertical(), 1);
    QCOMPARE(strip.perPage(), 5);
    QCOMPARE(strip.spacing(), 5);
    QCOMPARE(strip.classifyIndex, 0);
    QVERIFY(strip.panelColor().isEmpty());
    QVERIFY(!strip.currentItem());
    QCOMPARE(strip.listWidget()->count(), 0);
    const QListWidget *list = strip.listWidget();
    QCOMPARE(list->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(list->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(list->movement(), QListView::Static);
    QCOMPARE(list->selectionMode(), QAbstractItemView::SingleSelection);
    QVERIFY(!list->isWrapping());
    for (const char *rule : {"QListView{", "QListView::item:selected:!active{", "QListView::item:selected:active{",
                             "QListView::item:hover{"})
        QVERIFY2(list->styleSheet().contains(QString(rule) + "background:transparent;}"), rule);
    // The layout keeps its flow and static items after switching to the icon view.
    strip.setDirection(0);
    QCOMPARE(list->viewMode(), QListView::IconMode);
    QCOMPARE(list->flow(), QListView::LeftToRight);
    QCOMPARE(list->movement(), QListView::Static);
    QVERIFY(!list->isWrapping());
}

// Walls by sort, then id, whatever order they were stored in; then matrices in table
// order (by id, the table's row id). Each item carries its button, id and wall type; each button names its item.
void TestScreenButtonListFrame::listsWallsThenMatrices()
{
    QVERIFY(storeMatrix(5, "M5"));
    QVERIFY(storeWall(8, "W8", 1));
    QVERIFY(storeWall(3, "W3", 2));
    QVERIFY(storeWall(6, "W6", 1));
    QVERIFY(storeMatrix(2, "M2"));
    QVERIFY(storeWall(1, "W1", -1));
    ScreenButtonListFrame *strip = buildStrip(600, 40, 5);
    QCOMPARE(entriesOf(*strip), QStringList({"1 1 W1", "1 6 W6", "1 8 W8", "1 3 W3", "0 2 M2", "0 5 M5"}));
    QCOMPARE(strip->listWidget()->count(), 6);
    for (int row = 0; row < 6; ++row) {
        QListWidgetItem *item = strip->listWidget()->item(row);
        MyStatusButton *button = strip->buttonAt(row);
        QVERIFY(button);
        QCOMPARE(item->data(ScreenButtonListFrame::ButtonRole).value<QObject *>(), button);
        QCOMPARE(item->data(ScreenButtonListFrame::IdRole), QVariant(uint(strip->entries()[row].id)));
        QCOMPARE(item->data(ScreenButtonListFrame::WallTypeRole), QVariant(uint(strip->entries()[row].wallType)));
        QCOMPARE(button->property("item").value<quintptr>(), quintptr(item));
        QCOMPARE(button->text(), strip->entries()[row].name);
        QCOMPARE(strip->listWidget()->itemWidget(item), button->parentWidget());
    }
    // The first button shows the selected look, yet nothing is current.
    QCOMPARE(statusesOf(*strip), QString("011111"));
    QVERIFY(!strip->currentItem());
}

// A database of matrices only lists them alone; names are cut to 63 bytes at the last
// whole UTF-8 character.
void TestScreenButtonListFrame::matricesOnlyAndCutNames_data()
{
    QTest::addColumn<QByteArray>("wallName");
    QTest::addColumn<QString>("expected");
    const QString chinese = QString::fromUtf8("北京上海广州深圳天津重庆南京杭州成都武汉西安苏州长沙郑州沈阳青岛");
    QTest::newRow("no wall") << QByteArray() << QString();
    // 23 characters of 3 bytes and one ASCII byte: 70 bytes, cut to 21 characters.
    QTest::newRow("70-byte Chinese") << (chinese.left(23) + "x").toUtf8() << chinese.left(21);
    QTest::newRow("63 bytes stay whole") << chinese.left(21).toUtf8() << chinese.left(21);
    QTest::newRow("64 ASCII bytes") << QByteArray(64, 'a') << QString(63, 'a');
    QTest::newRow("cut before a 2-byte character") << (QByteArray(62, 'b') + "\xc3\xa9") << QString(62, 'b');
}

void TestScreenButtonListFrame::matricesOnlyAndCutNames()
{
    QFETCH(QByteArray, wallName);
    QFETCH(QString, expected);
    QVERIFY(storeMatrix(9, "M9"));
    QVERIFY(storeMatrix(4, "M4"));
    if (!wallName.isEmpty())
        QVERIFY(storeWall(2, wallName));
    ScreenButtonListFrame *strip = buildStrip(600, 40, 5);
    QStringList want{"0 4 M4", "0 9 M9"}; // table order: by id
    if (!wallName.isEmpty()) {
        want.prepend("1 2 " + expected);
        QVERIFY(strip->entries()[0].name.toUtf8().size() <= 63);
        QVERIFY(!strip->entries()[0].name.contains(QChar::ReplacementCharacter));
        QCOMPARE(strip->buttonAt(0)->text(), expected);
    }
    QCOMPARE(entriesOf(*strip), want);
}

// More than one entry shows the strip; none or one hides it, at a rebuild too.
void TestScreenButtonListFrame::hiddenWithFewEntries_data()
{
    QTest::addColumn<int>("walls");
    QTest::addColumn<int>("matrices");
    QTest::addColumn<bool>("shown");
    QTest::newRow("none") << 0 << 0 << false;
    QTest::newRow("one wall") << 1 << 0 << false;
    QTest::newRow("one matrix") << 0 << 1 << false;
    QTest::newRow("wall and matrix") << 1 << 1 << true;
    QTest::newRow("two walls") << 2 << 0 << true;
}

void TestScreenButtonListFrame::hiddenWithFewEntries()
{
    QFETCH(int, walls);
    QFETCH(int, matrices);
    QFETCH(bool, shown);
    QVERIFY(storeWall(50, "before") && storeWall(51, "before"));
    ScreenButtonListFrame *strip = buildStrip(600, 40, 5);
    QVERIFY(strip->isVisible());
    QCOMPARE(SQLiteDB::WallTable().deleteOne(50), 0);
    QCOMPARE(SQLiteDB::WallTable().deleteOne(51), 0);
    QVERIFY(storeWalls(walls));
    for (int i = 1; i <= matrices; ++i)
        QVERIFY(storeMatrix(i, "M"));
    strip->refreshList();
    QCOMPARE(strip->listWidget()->count(), walls + matrices);
    QCOMPARE(strip->isVisible(), shown);
    QCOMPARE(strip->isHidden(), !shown);
}

void TestScreenButtonListFrame::perPageAndPageCount_data()
{
    QTest::addColumn<int>("entries");
    QTest::addColumn<int>("perPage");
    QTest::addColumn<int>("usedPerPage");
    QTest::addColumn<int>("pageCount");
    QTest::newRow("perPage 0") << 7 << 0 << 5 << 2;
    QTest::newRow("perPage -3") << 7 << -3 << 5 << 2;
    QTest::newRow("exact pages") << 10 << 5 << 5 << 2;
    QTest::newRow("rounded up") << 11 << 5 << 5 << 3;
    QTest::newRow("one per page") << 3 << 1 << 1 << 3;
    QTest::newRow("empty") << 0 << 4 << 4 << 0;
}

void TestScreenButtonListFrame::perPageAndPageCount()
{
    QFETCH(int, entries);
    QFETCH(int, perPage);
    QFETCH(int, usedPerPage);
    QFETCH(int, pageCount);
    QVERIFY(storeWalls(entries));
    ScreenButtonListFrame *strip = buildStrip(600, 40, perPage);
    QCOMPARE(strip->perPage(), usedPerPage);
    QCOMPARE(strip->pageCount(), pageCount);
    QCOMPARE(strip->page(), 0);
    // The build hides no row; the list's size shows the first page.
    for (int row = 0; row < entries; ++row)
        QVERIFY(!strip->listWidget()->isRowHidden(row));
}

// Seven entries, five per page: next shows rows 5 and 6 and hides the next arrow; a
// second next does nothing; previous goes back and hides itself.
void TestScreenButtonListFrame::pagingForwardAndBack()
{
    QVERIFY(storeWalls(7));
    ScreenButtonListFrame *strip = buildStrip(600, 40, 5);
    QCOMPARE(arrowsOf(*strip), QString("0 0"));

    QTest::mouseClick(strip->nextButton(), Qt::LeftButton);
    QCOMPARE(strip->page(), 1);
    QCOMPARE(shownRows(*strip), QString("5 6"));
    QCOMPARE(arrowsOf(*strip), QString("0 1"));
    // A hidden arrow still takes clicks, but there is no further page.
    QTest::mouseClick(strip->nextButton(), Qt::LeftButton);
    QCOMPARE(strip->page(), 1);
    QCOMPARE(shownRows(*strip), QString("5 6"));
    QTRY_VERIFY(strip->buttonAt(5)->isVisible() && !strip->buttonAt(0)->isVisible());

    QTest::mouseClick(strip->prevButton(), Qt::LeftButton);
    QCOMPARE(strip->page(), 0);
    QCOMPARE(shownRows(*strip), QString("0 1 2 3 4"));
    QCOMPARE(arrowsOf(*strip), QString("1 0"));
    QTest::mouseClick(strip->prevButton(), Qt::LeftButton);
    QCOMPARE(strip->page(), 0);
    QCOMPARE(arrowsOf(*strip), QString("1 0"));
    QTRY_VERIFY(strip->buttonAt(0)->isVisible() && !strip->buttonAt(5)->isVisible());
}

void TestScreenButtonListFrame::previousOnFreshStripDoesNothing()
{
    QVERIFY(storeWalls(7));
    ScreenButtonListFrame *strip = buildStrip(600, 40, 5);
    QTest::mouseClick(strip->prevButton(), Qt::LeftButton);
    QCOMPARE(strip->page(), 0);
    QCOMPARE(shownRows(*strip), QString("0 1 2 3 4 5 6"));
    QCOMPARE(arrowsOf(*strip), QString("0 0"));
}

// The 40 pixels are the two arrows; the spacing counts twice.
void TestScreenButtonListFrame::entrySize_data()
{
    QTest::addColumn<int>("vertical");
    QTest::addColumn<QSize>("strip");
    QTest::addColumn<int>("perPage");
    QTest::addColumn<QSize>("item");
    QTest::addColumn<QSize>("list");
    QTest::newRow("vertical 300 high") << 1 << QSize(120, 300) << 5 << QSize(120, 49) << QSize(120, 250);
    QTest::newRow("horizontal 600 wide") << 0 << QSize(600, 40) << 5 << QSize(109, 40) << QSize(550, 40);
    QTest::newRow("fraction dropped") << 0 << QSize(400, 30) << 3 << QSize(115, 30) << QSize(350, 30);
}

void TestScreenButtonListFrame::entrySize()
{
    QFETCH(int, vertical);
    QFETCH(QSize, strip);
    QFETCH(int, perPage);
    QFETCH(QSize, item);
    QFETCH(QSize, list);
    QVERIFY(storeWalls(2));
    ScreenButtonListFrame *s = buildStrip(strip.width(), strip.height(), perPage, vertical);
    QCOMPARE(QSize(s->itemWidth(), s->itemHeight()), item);
    QCOMPARE(s->listWidget()->size(), list);
    QCOMPARE(s->listWidget()->item(1)->sizeHint(), item);
    QCOMPARE(s->buttonAt(1)->parentWidget()->size(), item);
}

// A new size reaches the list and every entry only through resizeItems.
void TestScreenButtonListFrame::resizeItemsAppliesNewSize()
{
    QVERIFY(storeWalls(3));
    ScreenButtonListFrame *strip = buildStrip(600, 40, 5);
    strip->setSize(420, 36);
    QCOMPARE(strip->size(), QSize(420, 36));
    QCOMPARE(strip->itemWidth(), 109);
    strip->resizeItems();
    QCOMPARE(QSize(strip->itemWidth(), strip->itemHeight()), QSize(73, 36));
    QCOMPARE(strip->listWidget()->size(), QSize(370, 36));
    for (int row = 0; row < 3; ++row) {
        QCOMPARE(strip->listWidget()->item(row)->sizeHint(), QSize(73, 36));
        QCOMPARE(strip->buttonAt(row)->parentWidget()->size(), QSize(73, 36));
    }
}

// Horizontal: previous arrow, list, next arrow in a row, the arrows 20 wide and as high
// as the strip. Vertical: the list above the two arrows, each 20 high.
void TestScreenButtonListFrame::layouts()
{
    QVERIFY(storeWalls(2));
    ScreenButtonListFrame *strip = buildStrip(600, 40, 5);
    strip->layout()->activate();
    QCOMPARE(strip->prevButton()->geometry(), QRect(0, 0, 20, 40));
    QCOMPARE(strip->listWidget()->geometry(), QRect(25, 0, 550, 40));
    QCOMPARE(strip->nextButton()->geometry(), QRect(580, 0, 20, 40));
    QCOMPARE(strip->prevButton()->direction(), 0);

    strip->setSize(200, 300);
    strip->setDirection(1);
    strip->layout()->activate();
    QCOMPARE(strip->vertical(), 1);
    QCOMPARE(strip->prevButton()->direction(), 1);
    QCOMPARE(strip->listWidget()->flow(), QListView::TopToBottom);
    QCOMPARE(strip->listWidget()->size(), QSize(200, 250));
    const QRect prev = strip->prevButton()->geometry();
    const QRect next = strip->nextButton()->geometry();
    QVERIFY(prev.top() > strip->listWidget()->geometry().bottom());
    QCOMPARE(prev.height(), 20);
    QCOMPARE(next.top(), prev.top());
    QCOMPARE(next.left(), prev.right() + 1);
    QCOMPARE(prev.width() + next.width(), 200);
}

// The first click after a build reports entry 0, which stays selected; clicks on the
// current button report nothing and leave it selected (the button's own toggle is undone);
// another button reports itself and takes the mark.
void TestScreenButtonListFrame::selection()
{
    QVERIFY(storeWall(4, "W4"));
    QVERIFY(storeMatrix(6, "M6"));
    QVERIFY(storeMatrix(2, "M2"));
    ScreenButtonListFrame *strip = buildStrip(600, 40, 5);
    QSignalSpy spy(strip, &ScreenButtonListFrame::signalsSelWall);

    QTest::mouseClick(strip->buttonAt(0), Qt::LeftButton);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.takeFirst(), QVariantList({1, 4}));
    QCOMPARE(statusesOf(*strip), QString("011"));
    QCOMPARE(strip->currentItem(), strip->listWidget()->item(0));

    for (int click = 0; click < 2; ++click) {
        QTest::mouseClick(strip->buttonAt(0), Qt::LeftButton);
        QCOMPARE(spy.count(), 0);
        QCOMPARE(statusesOf(*strip), QString("011"));
    }

    QTest::mouseClick(strip->buttonAt(2), Qt::LeftButton);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.takeFirst(), QVariantList({0, 6}));
    QCOMPARE(statusesOf(*strip), QString("110"));
    QTest::mouseClick(strip->buttonAt(2), Qt::LeftButton);
    QCOMPARE(spy.count(), 0);
    QCOMPARE(statusesOf(*strip), QString("110"));

    // The selection survives paging.
    strip->onNextClicked();
    QCOMPARE(strip->currentItem(), strip->listWidget()->item(2));
}

// A rebuild forgets the current entry: its first button reports again.
void TestScreenButtonListFrame::buildForgetsSelection()
{
    QVERIFY(storeWalls(3));
    ScreenButtonListFrame *strip = buildStrip(600, 40, 5);
    QSignalSpy spy(strip, &ScreenButtonListFrame::signalsSelWall);
    QTest::mouseClick(strip->buttonAt(0), Qt::LeftButton);
    QCOMPARE(spy.count(), 1);
    strip->refreshList();
    QVERIFY(!strip->currentItem());
    QCOMPARE(strip->listWidget()->count(), 3);
    QCOMPARE(statusesOf(*strip), QString("011"));
    QTest::mouseClick(strip->buttonAt(0), Qt::LeftButton);
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(1), QVariantList({1, 1}));
}

// Restyling keeps the current entry and its selected look.
void TestScreenButtonListFrame::restyleAfterSelection()
{
    QVERIFY(storeWalls(3));
    ScreenButtonListFrame *strip = buildStrip(600, 40, 5);
    QSignalSpy spy(strip, &ScreenButtonListFrame::signalsSelWall);
    QTest::mouseClick(strip->buttonAt(2), Qt::LeftButton);
    QCOMPARE(statusesOf(*strip), QString("110"));
    strip->setButtonStyle(16, 1, "#111111", "#222222", "#333333", "#444444", "", "");
    QCOMPARE(statusesOf(*strip), QString("110"));
    QCOMPARE(strip->buttonStyle().selectedBkColor, QString("#444444"));
    QCOMPARE(strip->buttonAt(1)->text(), QString("W2"));
    QCOMPARE(strip->currentItem(), strip->listWidget()->item(2));
    QTest::mouseClick(strip->buttonAt(2), Qt::LeftButton);
    QCOMPARE(spy.count(), 1); // still current: nothing new
}

// The page tells the strip what it shows: that entry is current and marked (a wall and a
// matrix of the same id are told apart), a click on it reports nothing and leaves the
// mark; an entry the strip does not list changes nothing.
void TestScreenButtonListFrame::shownEntryIsMarked()
{
    QVERIFY(storeWall(4, "W4"));
    QVERIFY(storeMatrix(2, "M2"));
    QVERIFY(storeMatrix(4, "M4"));
    ScreenButtonListFrame *strip = buildStrip(600, 40, 5);
    QSignalSpy spy(strip, &ScreenButtonListFrame::signalsSelWall);
    QCOMPARE(statusesOf(*strip), QString("011"));

    strip->onWallShown(0, 4);
    QCOMPARE(statusesOf(*strip), QString("110"));
    QCOMPARE(strip->currentItem(), strip->listWidget()->item(2));
    QTest::mouseClick(strip->buttonAt(2), Qt::LeftButton);
    QCOMPARE(spy.count(), 0);
    QCOMPARE(statusesOf(*strip), QString("110"));

    strip->onWallShown(1, 2);
    QCOMPARE(statusesOf(*strip), QString("110"));
    QCOMPARE(strip->currentItem(), strip->listWidget()->item(2));

    strip->onWallShown(1, 4);
    QCOMPARE(statusesOf(*strip), QString("011"));
    QTest::mouseClick(strip->buttonAt(1), Qt::LeftButton);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.takeFirst(), QVariantList({0, 2}));
    QCOMPARE(statusesOf(*strip), QString("101"));
}

void TestScreenButtonListFrame::arrowAndListSlots()
{
    QVERIFY(storeWalls(2));
    ScreenButtonListFrame *strip = buildStrip(600, 40, 5);
    strip->onButtonStatus(1, 1);
    QCOMPARE(arrowsOf(*strip), QString("0 1"));
    strip->onButtonStatus(0, 1);
    QCOMPARE(arrowsOf(*strip), QString("1 1"));
    strip->onButtonStatus(5, 0);
    QCOMPARE(arrowsOf(*strip), QString("1 0"));
    strip->onListStatus(0);
    QVERIFY(strip->isHidden());
    strip->onListStatus(2);
    QVERIFY(strip->isVisible());
}

// A horizontal strip 600 x 40 of seven entries, five per page, after one "next", with a
// panel colour: two entry buttons show, and the panel colour fills the gaps and the
// place of the hidden next arrow.
void TestScreenButtonListFrame::screenshot()
{
    QVERIFY(storeWalls(7));
    auto *strip = new ScreenButtonListFrame(m_host.data());
    strip->setGeometry(0, 0, 600, 40);
    strip->setSize(600, 40);
    strip->setPrevBtnText("<", "#ffffff", "#000000");
    strip->setPrevBtnStyle("#c04020", "#802010", "", "");
    strip->setNextBtnText(">", "#ffffff", "#000000");
    strip->setNextBtnStyle("#c04020", "#802010", "", "");
    strip->setPanelColor("#20a040");
    strip->setButtonStyle(14, 0, "#ffffff", "#000000", "#303030", "#e0e0e0", "", "");
    strip->setDirection(0);
    strip->setPlaceId(1, 5);
    strip->show();
    QTest::mouseClick(strip->nextButton(), Qt::LeftButton);
    flushEvents();
    QTRY_VERIFY(strip->buttonAt(5)->isVisible());
    const QImage shot = m_host->grab(strip->geometry()).toImage();
    QVERIFY(keepArtifact(shot, "selector_strip.png"));
    QCOMPARE(shot.size(), QSize(600, 40));

    QList<MyStatusButton *> visible;
    for (int row = 0; row < 7; ++row)
        if (strip->buttonAt(row)->isVisible())
            visible.append(strip->buttonAt(row));
    QCOMPARE(visible.size(), 2);
    QVERIFY(visible[0] == strip->buttonAt(5) && visible[1] == strip->buttonAt(6));
    for (MyStatusButton *button : visible) {
        const QRect r(button->mapTo(strip, QPoint(0, 0)), button->size());
        // Inside the list, between the arrows.
        QVERIFY2(r.left() >= 25 && r.right() < 575, qPrintable(QString("%1,%2").arg(r.x()).arg(r.width())));
        // Left of the centred text, inside the rounded corners.
        QCOMPARE(shot.pixelColor(r.left() + 6, r.center().y()).name(), QString("#303030"));
    }
    const QColor panel("#20a040");
    QCOMPARE(shot.pixelColor(22, 20), panel); // between the previous arrow and the list
    const QRect last(visible.last()->mapTo(strip, QPoint(0, 0)), visible.last()->size());
    QCOMPARE(shot.pixelColor(last.right() + 30, 20), panel); // the empty rest of the list
    QCOMPARE(shot.pixelColor(590, 20), panel);               // the hidden next arrow
    QCOMPARE(shot.pixelColor(10, 4), QColor("#c04020"));     // the previous arrow
}

QTEST_MAIN(TestScreenButtonListFrame)
#include "tst_screenbuttonlistframe.moc"
