// The source tree and the source stack: what the tree lists for the current user and in
// which order, the data its items carry, search, clicks, right clicks, the drag payload,
// the input-state poll against fake nodes on 127.0.36.x:7000, and a picture of the tree
// with its three state icons for CI.
#include "sources/previewframe.h"
#include "sources/sourcestackedwidget.h"
#include "sources/srcgrouplistwidget.h"

#include "core/uidata.h"
#include "db/dboperation.h"
#include "db/sourcetable.h"

#include "artifacts.h"
#include "besidesleep.h"
#include "dbtestcase.h"
#include "fakenode.h"
#include "grabprobe.h"
#include "logcapture.h"
#include "netns.h"
#include "sourcerows.h"
#include "tempdb.h"
#include "testenv.h"
#include "threadcount.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMimeData>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTreeWidget>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

const int kBlock = FakeNodeBlock::SourceTree;
QString nodeIp(int host) { return FakeNode::address(kBlock, host); }

// A pass ends 200 ms after the last reply.
DevsMantainTiming fastTiming()
{
    DevsMantainTiming t;
    t.recvWaitMs = 20;
    t.recvIdleRounds = 10;
    t.slotWaitMs = 20;
    return t;
}

// A fake node on 127.0.36.<host>:7000 that reports inputState, or stays silent; null
// when its port cannot be bound.
std::unique_ptr<FakeNode> binaryNode(int host, int inputState, bool answering = true)
{
    FakeNodeInfo info;
    info.inputState = inputState;
    auto node = std::make_unique<FakeNode>(nodeIp(host), info);
    if (!node->listenBinary())
        return nullptr;
    node->setBinaryAnswering(answering);
    return node;
}

const char *const kIcons[] = {"pc.png", "pc_disconnect.png", "pc_offline.png", "folder.png", "folder-open.png"};

QImage normalised(const QImage &image)
{
    return image.convertToFormat(QImage::Format_ARGB32);
}

// The file name of the resource picture the item shows, or "?".
QString iconName(const QTreeWidgetItem *item)
{
    const QImage shown = normalised(item->icon(0).pixmap(32, 32).toImage());
    for (const char *name : kIcons) {
        if (shown == normalised(QImage(QStringLiteral(":/Resources/img/icon/") + name)))
            return QString::fromLatin1(name);
    }
    return QStringLiteral("?");
}

// Every item under item, one line each, indented by depth; hidden ones (or under hidden
// ones) are left out when onlyVisible.
void dump(const QTreeWidgetItem *item, int depth, bool onlyVisible, QStringList &out)
{
    for (int i = 0; i < item->childCount(); ++i) {
        const QTreeWidgetItem *child = item->child(i);
        if (onlyVisible && child->isHidden())
            continue;
        out << QString(depth, QChar(' ')) + child->text(0);
        dump(child, depth + 1, onlyVisible, out);
    }
}

QStringList treeLines(const SrcGroupListWidget &tree, bool onlyVisible = false)
{
    QStringList out;
    if (onlyVisible && tree.rootItem()->isHidden())
        return out;
    out << QStringLiteral("root");
    dump(tree.rootItem(), 1, onlyVisible, out);
    return out;
}

QTreeWidgetItem *itemNamed(const SrcGroupListWidget &tree, const QString &text)
{
    const QList<QTreeWidgetItem *> found = tree.treeWidget()->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.size() == 1 ? found.first() : nullptr;
}

QPoint centreOf(const SrcGroupListWidget &tree, QTreeWidgetItem *item)
{
    return tree.treeWidget()->visualItemRect(item).center();
}

void clickItem(const SrcGroupListWidget &tree, QTreeWidgetItem *item, Qt::MouseButton button = Qt::LeftButton)
{
    QTest::mouseClick(tree.treeWidget()->viewport(), button, Qt::NoModifier, centreOf(tree, item));
}

// What a right click ends in: the context menu request at pos.
void requestMenu(const SrcGroupListWidget &tree, const QPoint &pos)
{
    QWidget *viewport = tree.treeWidget()->viewport();
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, viewport->mapToGlobal(pos));
    QApplication::sendEvent(viewport, &event);
}

SourceInfo sourceNamed(const char *id)
{
    SourceInfo info{};
    std::strncpy(info.id, id, sizeof info.id - 1);
    return info;
}

// Rows every statement took while step ran.
quint64 rowsReadBy(const std::function<void()> &step)
{
    const quint64 before = SQLiteDB::Statement::rowsStepped();
    step();
    return SQLiteDB::Statement::rowsStepped() - before;
}

int itemCount(const QTreeWidgetItem *item)
{
    int count = 1;
    for (int i = 0; i < item->childCount(); ++i)
        count += itemCount(item->child(i));
    return count;
}

// Opens every group, as far as groups are built, until nothing new appears.
void openEveryGroup(QTreeWidgetItem *item)
{
    for (int i = 0; i < item->childCount(); ++i) {
        QTreeWidgetItem *child = item->child(i);
        if (child->data(0, SrcGroupListWidget::RoleIsSource).toInt() == 0 && !SrcGroupListWidget::isMoreItem(child)) {
            child->setExpanded(true);
            openEveryGroup(child);
        }
    }
}

// Puts UIData's current source back when a test ends, whatever happened.
auto restoreCurrentSource()
{
    return qScopeGuard([] { UIData::instance()->setCurrentSource(SourceInfo{}); });
}

// A searchable panel that only records what it was asked.
class RecordingPanel : public MyBaseWidget
{
public:
    using MyBaseWidget::MyBaseWidget;
    void searchText(QString text) override { searches << text; }
    QStringList searches;
};

} // namespace

class TestSrcGroupListWidget : public DbTestCase
{
    Q_OBJECT
private:
    std::unique_ptr<TestEnv> m_env;

    void addGroup(int id, const QString &name, int parent, int user = 0)
    {
        QCOMPARE(exec(QStringLiteral("INSERT INTO dp_sourcegroup (id, name, parent_id, sort) VALUES (%1, '%2', %3, 0);"
                                     "INSERT INTO dp_user_sourcegroup (user_id, group_id) VALUES (%4, %1)")
                          .arg(id)
                          .arg(name)
                          .arg(parent)
                          .arg(user)),
                 0);
    }
    void addSource(const QByteArray &id, const QByteArray &name, const QString &ip, int group, qint64 sort = 1,
                   int user = 0)
    {
        DataQRM_Source_DevInfo row = encoderChannelRow(id, name, ip.toLatin1(), sort);
        row.group_id = group;
        QCOMPARE(SQLiteDB::SourceTable().add(&row, user), 0);
    }
    void addUsers() { QCOMPARE(exec("INSERT INTO dp_user (id, name) VALUES (0, 'admin'), (3, 'operator')"), 0); }
    // count sources granted to the user in `group`, named "<prefix> <n>" and sorted by n.
    void addNumberedSources(const QString &prefix, int group, int count)
    {
        QVERIFY(TempDb::insertNumbered(m_db->mainPath(),
                                       QStringLiteral("INSERT INTO dp_source (id, name, type, ip, media_url, group_id, sort) "
                                                      "VALUES ('%1-' || ?1, '%1 ' || ?1, 1, '%2', 'rtsp://%2/main', "
                                                      "%3, ?1)")
                                           .arg(prefix, nodeIp(9))
                                           .arg(group),
                                       1, count));
        QVERIFY(TempDb::insertNumbered(
            m_db->mainPath(),
            QStringLiteral("INSERT INTO dp_user_source (user_id, source_id) VALUES (0, '%1-' || ?1)").arg(prefix), 1,
            count));
    }
    // Enough granted sources, in a group the user does not see, that the tree is built
    // as it is opened rather than whole.
    void makeTreeLazy() { addNumberedSources("pad", 30, SrcGroupListWidget::kWholeTreeRows + 1); }

    // A: groups A (parent 0) and B (parent A); s1 in B, s2 at the top.
    void seedTwoLevels()
    {
        addUsers();
        addGroup(1, "A", 0);
        addGroup(2, "B", 1);
        addSource("s1", "s1", nodeIp(2), 2);
        addSource("s2", "s2", nodeIp(3), 0);
    }

    std::unique_ptr<SrcGroupListWidget> makeTree(const DevsMantainTiming &timing = fastTiming())
    {
        auto tree = std::make_unique<SrcGroupListWidget>(timing, nullptr);
        tree->resize(300, 400);
        tree->show();
        return tree;
    }

private slots:
    void initTestCase()
    {
        m_env = std::make_unique<TestEnv>();
        QVERIFY(m_env->isValid());
    }
    void cleanupTestCase() { m_env.reset(); }

    void groupsAndSourcesNest()
    {
        seedTwoLevels();
        auto tree = makeTree();
        QCOMPARE(treeLines(*tree), QStringList({"root", " A", "  B", "   s1", " s2"}));
        QTreeWidget *view = tree->treeWidget();
        QCOMPARE(tree->objectName(), QString("SrcGroupListWidget"));
        QCOMPARE(view->objectName(), QString("treeWidget"));
        QCOMPARE(view->topLevelItemCount(), 1);
        QTreeWidgetItem *root = tree->rootItem();
        QCOMPARE(root->text(0), QCoreApplication::translate("SrcGroupListWidget", "信号列表"));
        QVERIFY(root->isExpanded());
        QCOMPARE(root->data(0, 256).toUInt(), 0u);

        QTreeWidgetItem *a = itemNamed(*tree, "A");
        QTreeWidgetItem *b = itemNamed(*tree, "B");
        QCOMPARE(a->data(0, 256), QVariant(1u));
        QCOMPARE(b->data(0, 256), QVariant(2u));
        QCOMPARE(b->data(0, 257).toInt(), 0);
        QVERIFY(!b->data(0, 258).isValid());
        QCOMPARE(b->sizeHint(0), QSize(120, 30));
        QCOMPARE(iconName(b), QString("folder.png"));
        QVERIFY(!(b->flags() & (Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled)));
        QVERIFY(!(root->flags() & (Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled)));

        QTreeWidgetItem *s1 = itemNamed(*tree, "s1");
        QCOMPARE(s1->data(0, 256), QVariant(QString("s1")));
        QCOMPARE(s1->data(0, 257).toInt(), 1);
        QCOMPARE(s1->data(0, 258), QVariant(QString("127.0.36.2")));
        QVERIFY(s1->data(0, 259).toULongLong() != 0);
        QVERIFY(s1->data(0, 259) != itemNamed(*tree, "s2")->data(0, 259));
        QCOMPARE(iconName(s1), QString("pc.png"));
        QVERIFY(s1->flags() & Qt::ItemIsDragEnabled);
        QVERIFY(!(s1->flags() & Qt::ItemIsDropEnabled));
        QCOMPARE(tree->sourceItems().size(), 2);
    }

    void onlyGrantedAndReachable_data()
    {
        QTest::addColumn<bool>("lazy");
        QTest::newRow("built whole") << false;
        QTest::newRow("built as opened") << true;
    }
    // What is not granted, or hangs under something not shown, appears nowhere; the
    // order is the group list's (by parent), then the sources by sort and name, the same
    // whether the tree is built whole or as its groups are opened.
    void onlyGrantedAndReachable()
    {
        QFETCH(bool, lazy);
        addUsers();
        if (lazy)
            makeTreeLazy();
        addGroup(10, "top-b", 0);
        addGroup(11, "under-ungranted", 30);
        addGroup(12, "top-a", 0);
        addGroup(13, "self-parent", 13);
        addGroup(0, "zero", 0);
        addGroup(30, "ungranted", 0, 3);
        addGroup(14, "inner", 12);
        addSource("s-late", "zeta", nodeIp(2), 12, 9);
        addSource("s-early", "alpha", nodeIp(2), 12, 2);
        addSource("s-same-sort", "beta", nodeIp(2), 12, 2);
        addSource("s-hidden-group", "hidden1", nodeIp(2), 30);
        addSource("s-under-hidden", "hidden2", nodeIp(2), 11);
        addSource("s-no-group", "hidden3", nodeIp(2), 99);
        addSource("s-self", "hidden4", nodeIp(2), 13);
        addSource("s-zero", "top-zero", nodeIp(2), 0, 3);
        addSource("s-other-user", "hidden5", nodeIp(2), 0, 1, 3);
        addSource("s-top", "top", nodeIp(2), 0);
        auto tree = makeTree();
        if (lazy) {
            QCOMPARE(treeLines(*tree), QStringList({"root", " top-b", " top-a", " top", " top-zero"}));
            openEveryGroup(tree->rootItem());
        }
        QCOMPARE(treeLines(*tree), QStringList({"root", " top-b", " top-a", "  inner", "  alpha", "  beta", "  zeta",
                                                " top", " top-zero"}));
        QCOMPARE(tree->sourceItems().size(), 5);
    }

    // A million granted sources, half at the top and half in G1, and one more deep under
    // G1: the tree reads and builds a slice of what it shows, another when a group is
    // opened or its "more" item clicked, and a search reads its matches in a slice.
    void millionSourcesCostWhatIsShown()
    {
        const int slice = SrcGroupListWidget::kSliceRows;
        addUsers();
        addGroup(1, "G1", 0);
        addGroup(2, "Deep", 1);
        QVERIFY(TempDb::insertNumbered(m_db->mainPath(),
                                       QStringLiteral("INSERT INTO dp_source (id, name, type, ip, media_url, group_id, "
                                                      "sort) VALUES ('enc-' || ?1, 'Source ' || ?1, 1, '%1', "
                                                      "'rtsp://%1/main', ?1 % 2, ?1)")
                                           .arg(nodeIp(9)),
                                       1, 1000000));
        QVERIFY(TempDb::insertNumbered(m_db->mainPath(),
                                       "INSERT INTO dp_user_source (user_id, source_id) VALUES (0, 'enc-' || ?1)", 1,
                                       1000000));
        addSource("needle", "needle", nodeIp(9), 2, 2000000);

        std::unique_ptr<SrcGroupListWidget> tree;
        // The count of the user's grants (one row), then a slice with the row after it,
        // read in order, its grants and its rows: at most three times its rows.
        const quint64 sliceBound = 1 + 3 * quint64(slice + 1);
        // Two counts, a slice of groups and a slice of sources.
        const quint64 bound = 2 + 2 * sliceBound;
        quint64 read = rowsReadBy([&] { tree = makeTree(); });
        QVERIFY2(read <= bound, qPrintable(QString::number(read)));
        QTreeWidgetItem *root = tree->rootItem();
        QCOMPARE(root->childCount(), slice + 1);
        QCOMPARE(root->child(0)->text(0), QString("G1"));
        QCOMPARE(root->child(1)->text(0), QString("Source 2"));
        QCOMPARE(root->child(slice - 1)->text(0), QString("Source %1").arg(2 * (slice - 1)));
        QTreeWidgetItem *more = root->child(slice);
        QVERIFY(SrcGroupListWidget::isMoreItem(more));
        QCOMPARE(more->text(0), QCoreApplication::translate("SrcGroupListWidget", "更多..."));
        QVERIFY(!(more->flags() & Qt::ItemIsDragEnabled));
        QCOMPARE(itemCount(root), slice + 2);
        QCOMPARE(tree->sourceItems().size(), slice - 1);

        // The "more" item reads the next slice in place of itself.
        QVERIFY(QTest::qWaitForWindowExposed(tree.get()));
        tree->treeWidget()->scrollToItem(more);
        read = rowsReadBy([&] {
            clickItem(*tree, more);
            QTRY_COMPARE(root->childCount(), 2 * slice + 1);
        });
        QVERIFY2(read <= sliceBound, qPrintable(QString::number(read)));
        QCOMPARE(root->child(slice)->text(0), QString("Source %1").arg(2 * slice));
        QVERIFY(SrcGroupListWidget::isMoreItem(root->child(2 * slice)));

        // Opening a group reads its first slice: its subgroup, then its sources.
        QTreeWidgetItem *g1 = root->child(0);
        QCOMPARE(g1->childCount(), 0);
        QCOMPARE(g1->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
        read = rowsReadBy([&] { g1->setExpanded(true); });
        QVERIFY2(read <= 2 * sliceBound, qPrintable(QString::number(read)));
        QCOMPARE(g1->childCount(), slice + 1);
        QCOMPARE(g1->child(0)->text(0), QString("Deep"));
        QCOMPARE(g1->child(1)->text(0), QString("Source 1"));
        QCOMPARE(tree->sourceItems().size(), 3 * slice - 2);

        // A search reads a slice of matches and places each under its groups, however far
        // into its group it stands.
        const quint64 searchBound =
            6 * quint64(SrcGroupListWidget::kSearchRows + 1) + 3 * SrcGroupListWidget::kMaxGroupDepth;
        read = rowsReadBy([&] { tree->searchText("needle"); });
        QVERIFY2(read <= searchBound, qPrintable(QString::number(read)));
        QCOMPARE(treeLines(*tree, true), QStringList({"root", " G1", "  Deep", "   needle"}));
        read = rowsReadBy([&] { tree->searchText("source 999999"); });
        QVERIFY2(read <= searchBound, qPrintable(QString::number(read)));
        QCOMPARE(treeLines(*tree, true), QStringList({"root", " G1", "  Source 999999"}));
        QTreeWidgetItem *far = itemNamed(*tree, "Source 999999");
        QCOMPARE(g1->indexOfChild(far), g1->childCount() - 2);
        QVERIFY(SrcGroupListWidget::isMoreItem(g1->child(g1->childCount() - 1)));
        // Many matches: the first slice of them, with one line.
        {
            LogCapture log;
            read = rowsReadBy([&] { tree->searchText("Source 12"); });
            QVERIFY2(read <= searchBound, qPrintable(QString::number(read)));
            QVERIFY(log.contains("the search shows the first 100 matching groups and sources"));
            const QStringList shown = treeLines(*tree, true);
            QVERIFY(shown.size() > SrcGroupListWidget::kSearchRows / 2);
            QVERIFY(shown.size() <= SrcGroupListWidget::kSearchRows + 2);
        }
        // Cleared, the tree shows what it built again.
        tree->searchText(QString());
        QCOMPARE(treeLines(*tree, true).size(), itemCount(root));
        QVERIFY(tree->sourceItems().size() > 3 * slice);
        QVERIFY(tree->sourceItems().size() <= 3 * slice + SrcGroupListWidget::kSearchRows);
    }

    // The record a source item makes current holds the row's fields the views read.
    void clickMakesTheRecordCurrent()
    {
        auto restore = restoreCurrentSource();
        addUsers();
        DataQRM_Source_DevInfo row = distinctSourceRow("src-rec", "record", "127.0.36.5", 5000000001LL);
        row.group_id = 0;
        QCOMPARE(SQLiteDB::SourceTable().add(&row, 0), 0);
        auto tree = makeTree();
        QTreeWidgetItem *item = itemNamed(*tree, "record");
        QVERIFY(item);
        clickItem(*tree, item);
        const SourceInfo info = UIData::instance()->getCurrentSource();
        QCOMPARE(info.id, "src-rec");
        QCOMPARE(info.name, "record");
        QCOMPARE(info.ip, "127.0.36.5");
        QCOMPARE(info.dev_id, 1001);
        QCOMPARE(info.type, 14);
        QCOMPARE(info.width, 1920);
        QCOMPARE(info.height, 1080);
        QCOMPARE(info.sub_width, 640);
        QCOMPARE(info.sub_height, 360);
        QCOMPARE(info.fps, 60);
        QCOMPARE(info.media_url, "tcp://127.0.36.5:9705/channel=0");
        QCOMPARE(info.sub_media_url, "tcp://127.0.36.5:9705/channel=1");
        QCOMPARE(info.b_audio, 12);
        QCOMPARE(info.sort, 705032705); // 5000000001 - 2^32
        QCOMPARE(int(info.b_server), 13);
        QCOMPARE(info.server_ip, "127.0.0.9");
        QCOMPARE(info.stream_type, 0);
        QCOMPARE(info.time, 0);
        QVERIFY(!item->isExpanded());
    }

    void search_data()
    {
        QTest::addColumn<bool>("lazy");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("visible");
        const QStringList all{"root", " A", "  Bgrp", "   cam-3", "   other-1", "  other-2", " top"};
        // Built as opened, the tree shows what it built: the top, and what a search found.
        const QStringList builtAfterCam{"root", " A", "  Bgrp", "   cam-3", " top"};
        for (const bool lazy : {false, true}) {
            const auto row = [lazy](const char *name) {
                return &QTest::newRow(qPrintable(QString(name) + (lazy ? " (built as opened)" : " (built whole)")));
            };
            *row("upper case") << lazy << "" << "CAM" << QStringList{"root", " A", "  Bgrp", "   cam-3"};
            *row("lower case for upper") << lazy << "" << "bgrp" << QStringList{"root", " A", "  Bgrp"};
            *row("top-level source") << lazy << "" << "to" << QStringList{"root", " top"};
            *row("several") << lazy << "" << "other"
                            << QStringList{"root", " A", "  Bgrp", "   other-1", "  other-2"};
            *row("no match") << lazy << "" << "zzz" << QStringList{};
            *row("wildcards are letters") << lazy << "" << "o_h" << QStringList{};
            *row("cleared") << lazy << "CAM" << "" << (lazy ? builtAfterCam : all);
            *row("new search after one") << lazy << "CAM" << "top" << QStringList{"root", " top"};
        }
    }
    void search()
    {
        QFETCH(bool, lazy);
        QFETCH(QString, before);
        QFETCH(QString, text);
        QFETCH(QStringList, visible);
        const QStringList all{"root", " A", "  Bgrp", "   cam-3", "   other-1", "  other-2", " top"};
        addUsers();
        addGroup(1, "A", 0);
        addGroup(2, "Bgrp", 1);
        addSource("c3", "cam-3", nodeIp(2), 2, 1);
        addSource("o1", "other-1", nodeIp(2), 2, 2);
        addSource("o2", "other-2", nodeIp(2), 1);
        addSource("t", "top", nodeIp(2), 0);
        if (lazy)
            makeTreeLazy();
        auto tree = makeTree();
        if (!before.isEmpty())
            tree->searchText(before);
        LogCapture log;
        tree->searchText(text);
        QCOMPARE(treeLines(*tree, true), visible);
        QVERIFY(log.contains("SrcGroupListWidget::searchText " + text));
        // What a search built early takes its place when its group is read: opened, the
        // tree is the whole one, each item once.
        tree->searchText(QString());
        openEveryGroup(tree->rootItem());
        QCOMPARE(treeLines(*tree), all);
        QCOMPARE(tree->sourceItems().size(), 4);
    }

    void groupClickTogglesSourceClickDoesNot()
    {
        auto restore = restoreCurrentSource();
        seedTwoLevels();
        auto tree = makeTree();
        QVERIFY(QTest::qWaitForWindowExposed(tree.get()));
        QTreeWidgetItem *a = itemNamed(*tree, "A");
        QTreeWidgetItem *b = itemNamed(*tree, "B");
        QTreeWidgetItem *s1 = itemNamed(*tree, "s1");
        clickItem(*tree, a);
        QVERIFY(a->isExpanded());
        QCOMPARE(iconName(a), QString("folder-open.png"));
        clickItem(*tree, b);
        QVERIFY(b->isExpanded());
        clickItem(*tree, s1);
        QCOMPARE(UIData::instance()->getCurrentSource().id, "s1");
        QVERIFY(a->isExpanded());
        QVERIFY(b->isExpanded());
        QVERIFY(!s1->isExpanded());
        clickItem(*tree, a);
        QVERIFY(!a->isExpanded());
        QCOMPARE(iconName(a), QString("folder.png"));
        QCOMPARE(iconName(b), QString("folder-open.png"));
        // The root is no group: it opens and closes but keeps its (lack of) icon.
        clickItem(*tree, tree->rootItem());
        QVERIFY(!tree->rootItem()->isExpanded());
        QCOMPARE(iconName(tree->rootItem()), QString("?"));
    }

    void rightClick_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("menus");
        QTest::addColumn<QString>("current");
        QTest::newRow("source") << "s2" << 1 << "s2";
        QTest::newRow("group") << "A" << 0 << "sentinel";
        QTest::newRow("nothing selected") << "" << 0 << "sentinel";
    }
    void rightClick()
    {
        QFETCH(QString, target);
        QFETCH(int, menus);
        QFETCH(QString, current);
        auto restore = restoreCurrentSource();
        UIData::instance()->setCurrentSource(sourceNamed("sentinel"));
        seedTwoLevels();
        auto tree = makeTree();
        QVERIFY(QTest::qWaitForWindowExposed(tree.get()));
        QStringList currentAtEmit;
        connect(tree.get(), &SrcGroupListWidget::signalRightMenu, this,
                [&] { currentAtEmit << UIData::instance()->getCurrentSource().id; });
        QPoint at(5, tree->treeWidget()->viewport()->height() - 5); // below every item
        if (!target.isEmpty()) {
            QTreeWidgetItem *item = itemNamed(*tree, target);
            at = centreOf(*tree, item);
            QTest::mousePress(tree->treeWidget()->viewport(), Qt::RightButton, Qt::NoModifier, at);
            QTest::mouseRelease(tree->treeWidget()->viewport(), Qt::RightButton, Qt::NoModifier, at);
            QCOMPARE(tree->treeWidget()->selectedItems(), QList<QTreeWidgetItem *>{item});
        }
        requestMenu(*tree, at);
        QCOMPARE(currentAtEmit.size(), menus);
        if (menus)
            QCOMPARE(currentAtEmit.first(), current);
        QCOMPARE(QString(UIData::instance()->getCurrentSource().id), current);
        QVERIFY(itemNamed(*tree, "A")->isExpanded() == false);
    }

    // The drag carries the standard item-model data with the source id in role 256, and
    // the tooltip once the item was hovered.
    void dragPayload()
    {
        seedTwoLevels();
        auto tree = makeTree();
        QTreeWidget *view = tree->treeWidget();
        QCOMPARE(view->dragDropMode(), QAbstractItemView::DragOnly);
        QVERIFY(!view->acceptDrops());
        QVERIFY(!view->showDropIndicator());
        QTreeWidgetItem *s2 = itemNamed(*tree, "s2");
        LogCapture log;
        tree->onItemEntered(s2, 0);
        QCOMPARE(s2->toolTip(0), QString("s2"));
        QVERIFY(log.contains("SrcGroupListWidget::onItemEntered 0"));

        QAbstractItemModel *model = view->model();
        const QModelIndex rootIndex = model->index(0, 0);
        const QModelIndex s2Index = model->index(1, 0, rootIndex);
        QCOMPARE(s2Index.data().toString(), QString("s2"));
        QVERIFY(model->flags(s2Index) & Qt::ItemIsDragEnabled);
        QVERIFY(!(model->flags(model->index(0, 0, rootIndex)) & Qt::ItemIsDragEnabled));
        std::unique_ptr<QMimeData> mime(model->mimeData({s2Index}));
        QVERIFY(mime);
        QVERIFY(mime->hasFormat("application/x-qabstractitemmodeldatalist"));
        QByteArray bytes = mime->data("application/x-qabstractitemmodeldatalist");
        QDataStream in(&bytes, QIODevice::ReadOnly);
        int row = -1, column = -1;
        QMap<int, QVariant> roles;
        in >> row >> column >> roles;
        QCOMPARE(in.status(), QDataStream::Ok);
        QVERIFY(in.atEnd());
        QCOMPARE(row, 1);
        QCOMPARE(column, 0);
        QCOMPARE(roles.value(256).toString(), QString("s2"));
        QCOMPARE(roles.value(257).toInt(), 1);
        QCOMPARE(roles.value(258).toString(), QString("127.0.36.3"));
        QCOMPARE(roles.value(int(Qt::DisplayRole)).toString(), QString("s2"));
        QCOMPARE(roles.value(int(Qt::ToolTipRole)).toString(), QString("s2"));
    }

    // Two sources on one address take its state; an answer of 0 shows no input, and a
    // node that stops answering goes offline at the next pass.
    void onlineStates()
    {
        addUsers();
        addSource("a1", "a1", nodeIp(2), 0);
        addSource("a2", "a2", nodeIp(2), 0);
        addSource("b", "b", nodeIp(3), 0);
        addSource("c", "c", nodeIp(4), 0);
        const auto nodeA = binaryNode(2, 5, false);
        const auto nodeB = binaryNode(3, 0);
        const auto nodeC = binaryNode(4, 1, false);
        QVERIFY(nodeA && nodeB && nodeC);
        auto tree = makeTree();
        QTreeWidgetItem *a1 = itemNamed(*tree, "a1");
        QTreeWidgetItem *a2 = itemNamed(*tree, "a2");
        QTreeWidgetItem *b = itemNamed(*tree, "b");
        QTreeWidgetItem *c = itemNamed(*tree, "c");
        for (QTreeWidgetItem *item : {a1, a2, b, c})
            QCOMPARE(iconName(item), QString("pc.png"));

        QTRY_COMPARE_WITH_TIMEOUT(iconName(b), QString("pc_disconnect.png"), 5000);
        QCOMPARE(iconName(a1), QString("pc_offline.png"));
        QCOMPARE(iconName(a2), QString("pc_offline.png"));
        QCOMPARE(iconName(c), QString("pc_offline.png"));

        nodeA->setBinaryAnswering(true);
        nodeB->setBinaryAnswering(false);
        QTRY_COMPARE_WITH_TIMEOUT(iconName(b), QString("pc_offline.png"), 6000);
        QTRY_COMPARE_WITH_TIMEOUT(iconName(a1), QString("pc.png"), 6000);
        QCOMPARE(iconName(a2), QString("pc.png"));
        QCOMPARE(iconName(c), QString("pc_offline.png"));
        // Every pass asked every listed address once, the shared one too.
        QVERIFY(nodeA->binaryRequests().size() >= 2);
        QCOMPARE(nodeA->binaryRequests().size(), nodeC->binaryRequests().size());
    }

    void silentPassTurnsEverySourceOffline()
    {
        seedTwoLevels();
        FakeNode node(nodeIp(2));
        QVERIFY(node.listenBinary());
        node.setBinaryAnswering(false);
        auto tree = makeTree();
        QTreeWidgetItem *s1 = itemNamed(*tree, "s1");
        QTreeWidgetItem *s2 = itemNamed(*tree, "s2");
        QVERIFY(node.waitBinaryRequests(1, 3000));
        QTRY_COMPARE_WITH_TIMEOUT(iconName(s1), QString("pc_offline.png"), 3000);
        QCOMPARE(iconName(s2), QString("pc_offline.png"));
    }

    // The first pass starts one delay after construction; each next one, one delay after
    // the previous one finished (its last reply plus the worker's 200 ms of silence).
    void passesFollowEachOtherWithOneSecondBetween()
    {
        seedTwoLevels();
        FakeNode node(nodeIp(2));
        QVERIFY(node.listenBinary());
        node.setBinaryAnswering(true);
        // A pass lasts at least its 25 empty waits of 20 ms, so the next one comes no
        // sooner than 1.5 s after the last began; one timed from the start of the last would
        // come after 1 s. The margin between stays wide of how late a loaded machine lets
        // the node note the first request.
        DevsMantainTiming timing = fastTiming();
        timing.recvIdleRounds = 25;
        // As many wakes beside as a pass and its delay take (26 in about 1.5 s): what they
        // can lose to load.
        SleeperBeside wakes(58, 26);
        auto tree = makeTree(timing);
        QVERIFY(node.waitBinaryRequests(2, 8000));
        wakes.stop();
        const QList<FakeDatagram> requests = node.binaryRequests();
        // The node's clock started before the tree was made, and the poll's timer inside
        // its constructor; a coarse timer may fire up to 5 % early.
        QVERIFY2(requests.at(0).msecs >= 950, qPrintable(QString::number(requests.at(0).msecs)));
        const qint64 gap = requests.at(1).msecs - requests.at(0).msecs;
        QVERIFY2(gap >= 1250, qPrintable(QString::number(gap)));
        // The delay taken twice passes 2 s.
        QVERIFY2(gap < 2000 + wakes.stop(), QByteArray::number(gap) + wakes.text());
    }

    void destructionEndsThePoll()
    {
        seedTwoLevels();
        FakeNode node(nodeIp(2));
        QVERIFY(node.listenBinary());
        const int before = processThreadCount();
        auto tree = makeTree();
        QVERIFY(node.waitBinaryRequests(1, 3000));
        tree.reset();
        QTRY_COMPARE_WITH_TIMEOUT(processThreadCount(), before, 3000);
        const int asked = node.binaryRequests().size();
        QTest::qWait(1500);
        QCOMPARE(node.binaryRequests().size(), asked);
    }

    // onSourceAttrFinish applies the same rules without starting a pass, and forgets the
    // replies it applied.
    void statesAppliedWithoutAPass()
    {
        seedTwoLevels();
        auto tree = makeTree();
        QTreeWidgetItem *s1 = itemNamed(*tree, "s1");
        QTreeWidgetItem *s2 = itemNamed(*tree, "s2");
        tree->onSourceState(nodeIp(2), 0);
        tree->onSourceAttrFinish();
        QCOMPARE(iconName(s1), QString("pc_disconnect.png"));
        QCOMPARE(iconName(s2), QString("pc_offline.png"));
        tree->onSourceAttrFinish();
        QCOMPARE(iconName(s1), QString("pc_offline.png"));
        tree->setItemIcon(s2, 2);
        QCOMPARE(iconName(s2), QString("pc.png"));
        tree->setItemIcon(s2, 3);
        QCOMPARE(iconName(s2), QString("pc.png"));
        tree->setItemIcon(itemNamed(*tree, "A"), 0);
        QCOMPARE(iconName(itemNamed(*tree, "A")), QString("folder.png"));
    }

    // The search goes to the page shown; paging beyond the last page changes nothing.
    void stackRoutesSearchAndPages()
    {
        seedTwoLevels();
        SourceStackedWidget stack;
        QCOMPARE(stack.classifyIndex(), 0);
        auto *strip = new RecordingPanel(&stack);
        auto *tree = new SrcGroupListWidget(fastTiming(), &stack);
        stack.addWidget(strip);
        stack.addWidget(tree);
        QCOMPARE(stack.currentIndex(), 0);
        LogCapture log;
        stack.onSearch("s1");
        QCOMPARE(strip->searches, QStringList({"s1"}));
        QVERIFY(log.contains("NewTabWidget::onSearch s1"));
        QVERIFY(!itemNamed(*tree, "s2")->isHidden());

        stack.onChnageIndex(1);
        QCOMPARE(stack.currentWidget(), tree);
        stack.onSearch("s1");
        QCOMPARE(strip->searches, QStringList({"s1"}));
        QVERIFY(itemNamed(*tree, "s2")->isHidden());
        QVERIFY(!itemNamed(*tree, "s1")->isHidden());

        stack.onChnageIndex(2);
        QCOMPARE(stack.currentIndex(), 1);
        stack.onChnageIndex(7);
        QCOMPARE(stack.currentIndex(), 1);
        stack.onChnageIndex(0);
        QCOMPARE(stack.currentWidget(), strip);
    }

    // Built as the source tab builds it: the preview strip first, the tree second.
    void stackHoldsStripThenTree()
    {
        seedTwoLevels();
        SourceStackedWidget stack;
        stack.setClassifyIndex(3);
        QCOMPARE(stack.classifyIndex(), 3);
        QCOMPARE(stack.contentsMargins(), QMargins(0, 0, 0, 0));
        auto *strip = new PreviewFrame(&stack);
        strip->setObjectName("previewFrame");
        stack.addWidget(strip);
        auto *tree = new SrcGroupListWidget(fastTiming(), &stack);
        tree->setObjectName("srcGroupWidget");
        stack.addWidget(tree);
        QCOMPARE(stack.currentWidget(), strip);
        stack.onChnageIndex(1);
        QCOMPARE(stack.currentWidget(), tree);
        stack.onSearch("B");
        QCOMPARE(treeLines(*tree, true), QStringList({"root", " A", "  B"}));
        stack.onChnageIndex(2);
        QCOMPARE(stack.currentWidget(), tree);
    }

    // The tree with its three state icons, kept for CI, probed by item order and the
    // colour inside each item's row.
    void screenshot()
    {
        addUsers();
        addGroup(1, "floor", 0);
        addSource("on", "online-src", nodeIp(2), 1, 1);
        addSource("noin", "noinput-src", nodeIp(3), 1, 2);
        addSource("off", "offline-src", nodeIp(4), 1, 3);
        const auto nodeA = binaryNode(2, 1);
        const auto nodeB = binaryNode(3, 0);
        QVERIFY(nodeA && nodeB);
        auto tree = makeTree();
        // On the dark page the tree is made for, so its white item texts show.
        tree->treeWidget()->setStyleSheet(tree->treeWidget()->styleSheet() + "QTreeWidget{background:#1e2430}");
        QVERIFY(QTest::qWaitForWindowExposed(tree.get()));
        QTreeWidgetItem *on = itemNamed(*tree, "online-src");
        QTreeWidgetItem *noin = itemNamed(*tree, "noinput-src");
        QTreeWidgetItem *off = itemNamed(*tree, "offline-src");
        clickItem(*tree, itemNamed(*tree, "floor"));
        QTRY_COMPARE_WITH_TIMEOUT(iconName(off), QString("pc_offline.png"), 5000);
        QCOMPARE(iconName(noin), QString("pc_disconnect.png"));
        QCOMPARE(iconName(on), QString("pc.png"));
        flushEvents();

        const QImage picture = tree->grab().toImage();
        QVERIFY(keepArtifact(picture, "srcgrouplistwidget.png"));
        QCOMPARE(picture.size(), QSize(300, 400));
        QTreeWidget *view = tree->treeWidget();
        const QPoint origin = view->viewport()->mapTo(tree.get(), QPoint(0, 0));
        const auto rowRect = [&](QTreeWidgetItem *item) {
            const QRect r = view->visualItemRect(item);
            return QRect(origin.x(), origin.y() + r.top(), view->viewport()->width(), r.height());
        };
        const QRect onRow = rowRect(on), noinRow = rowRect(noin), offRow = rowRect(off);
        QVERIFY(onRow.bottom() < noinRow.top());
        QVERIFY(noinRow.bottom() < offRow.top());
        const QColor green(40, 200, 70), amber(240, 160, 30), grey(140, 140, 140);
        QVERIFY(!inkBounds(picture, near(green, 30), onRow).isEmpty());
        QVERIFY(inkBounds(picture, near(amber, 30), onRow).isEmpty());
        QVERIFY(!inkBounds(picture, near(amber, 30), noinRow).isEmpty());
        QVERIFY(inkBounds(picture, near(green, 30), noinRow).isEmpty());
        QVERIFY(!inkBounds(picture, near(grey, 12), offRow).isEmpty());
        QVERIFY(inkBounds(picture, near(green, 30), offRow).isEmpty());
        QVERIFY(inkBounds(picture, near(amber, 30), offRow).isEmpty());
    }
};

VELSTRO_ISOLATED_TEST_MAIN(TestSrcGroupListWidget, QApplication)
#include "tst_srcgrouplistwidget.moc"
