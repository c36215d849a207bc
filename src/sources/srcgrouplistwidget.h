#pragma once

#include "db/sourcegrouptable.h"
#include "db/sourceinfo.h"
#include "db/tableslice.h"
#include "net/devsmantainproc.h"
#include "widgets/mybasewidget.h"

#include <QHash>
#include <QObject>
#include <QPoint>
#include <QSet>
#include <QString>
#include <QVector>

#include <memory>
#include <unordered_map>
#include <vector>

class QHBoxLayout;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

// The record of one source item of the tree. The tree owns it as long as it lives; the
// item points at it through the address role.
class SourceInfoUserData : public QObjectUserData
{
public:
    SourceInfoUserData();
    explicit SourceInfoUserData(const DataQRM_Source_DevInfo &row);

    SourceInfo info;
};

// One reply of an input-state pass.
struct HostClient
{
    QString ip;
    int inputstate = 0;
};

// The tree of the sources granted to the current user under their source groups, with
// each source's input state as its icon. Loaded at construction and by reload(): whole
// when the user is granted few sources and groups; otherwise a group's items are read
// and built a slice at a time, the first when it is opened, the next from its "more" item,
// and a search reads a slice of its matches from the tables, so the tree costs what it
// shows, not what is stored.
class SrcGroupListWidget : public MyBaseWidget
{
    Q_OBJECT
public:
    // Item data roles of column 0.
    enum Role {
        RoleId = Qt::UserRole,           // group id (uint) or source id (QString)
        RoleIsSource = Qt::UserRole + 1, // 1 source, 0 group
        RoleIp = Qt::UserRole + 2,       // source IP
        RoleUserData = Qt::UserRole + 3, // address of the item's SourceInfoUserData
        RoleMore = Qt::UserRole + 4,     // true on the item that reads a group's next slice
    };
    // Icon states of a source item.
    enum State { StateOffline = 0, StateNoInput = 1, StateOnline = 2 };
    static constexpr int kPollDelayMs = 1000;
    // Up to this many granted sources and as many groups, the whole tree is built at load.
    static constexpr int kWholeTreeRows = 500;
    // Items one reading of a group adds; matches one search reads of sources and of groups.
    static constexpr int kSliceRows = 100;
    static constexpr int kSearchRows = 100;
    // Parents followed up from a match before it is taken as not reachable from the top.
    static constexpr int kMaxGroupDepth = 64;

    explicit SrcGroupListWidget(QWidget *parent = nullptr);
    // Tests shorten the poll worker's waits; the program keeps the defaults.
    SrcGroupListWidget(const DevsMantainTiming &timing, QWidget *parent);
    ~SrcGroupListWidget() override;

    void searchText(QString text) override;
    void setItemIcon(QTreeWidgetItem *item, int state);
    // Loads the groups and sources again from the database (new sources, new names);
    // the input-state poll goes on and takes the new addresses.
    void reload();

    QTreeWidget *treeWidget() const { return m_tree; }
    QTreeWidgetItem *rootItem() const { return m_root; }
    const QVector<QTreeWidgetItem *> &sourceItems() const { return m_sourceItems; }
    // Reads and builds the next slice of a group (the root included) whose items are not
    // all built yet; what its "more" item does when clicked.
    void loadMore(QTreeWidgetItem *group);
    static bool isMoreItem(const QTreeWidgetItem *item);

signals:
    // A source item was right-clicked; it is UIData's current source already.
    void signalRightMenu();

public slots:
    void onItemClicked(QTreeWidgetItem *item, int column);
    void onItemEntered(QTreeWidgetItem *item, int column);
    void onItemExpanded(QTreeWidgetItem *item);
    void onItemCollapsed(QTreeWidgetItem *item);
    void onTimeOut();
    void onSignalGetNode(QString ip, int inputstate);
    void onSearchFinish();
    void onShowMenu(QPoint pos);
    void onSourceState(QString ip, int inputstate);
    void onSourceAttrFinish();

private:
    void setupUi();
    void init(const DevsMantainTiming &timing);
    // How far a group item's children are read: the key of the last group and of the
    // last source placed in order, and how many items stand in order at its top (items
    // a search placed early follow them, then the "more" item).
    struct GroupLoad
    {
        SQLiteDB::SliceKey groupsAfter;
        SQLiteDB::SliceKey sourcesAfter;
        bool read = false;
        bool groupsDone = false;
        bool sourcesDone = false;
        int placed = 0;
        QTreeWidgetItem *more = nullptr;
    };

    void loadTree();
    // Reads and builds the next `limit` children of group (all when negative): its
    // subgroups first, then its sources, each in the order of its table; with `whole`
    // every new subgroup is read whole at once, depth first.
    void loadSlice(QTreeWidgetItem *group, int limit, bool whole);
    // A group or source item of the row under parent, at the place it has in order
    // (load.placed), or at the end when it was found before its turn (inOrder false);
    // an item built before is moved there rather than built again.
    QTreeWidgetItem *placeGroup(QTreeWidgetItem *parent, const SourceGroupData &group, bool inOrder);
    QTreeWidgetItem *placeSource(QTreeWidgetItem *parent, const DataQRM_Source_DevInfo &row, bool inOrder);
    void place(QTreeWidgetItem *parent, QTreeWidgetItem *item, bool inOrder);
    // The order of a group's children: subgroups by id, then sources by sort, name, id.
    bool comesBefore(const QTreeWidgetItem *a, const QTreeWidgetItem *b) const;
    // The "more" item at the end of a group while it has children left to read.
    void updateMore(QTreeWidgetItem *group);
    // The item of a group granted to the user and reachable from the top, with the items
    // of its parents built where they were not (at most kMaxGroupDepth parents read); null
    // when the group is not shown. `notShown` remembers the groups found so.
    QTreeWidgetItem *groupItem(int groupId, QSet<int> &notShown);
    // The matches of a search that the tree has not built: read from the tables, a slice
    // of groups and one of sources, each placed and shown with its parents.
    void showStoredMatches(const QString &text);
    // During a search an item built later is shown only when it matches.
    void applySearchTo(QTreeWidgetItem *item);
    static void showWithParents(QTreeWidgetItem *item);
    const SourceInfoUserData *userData(const QTreeWidgetItem *item) const;
    static bool isSource(const QTreeWidgetItem *item);
    // UIData's current source becomes the item's record.
    void makeCurrent(const QTreeWidgetItem *item);
    static void setSubtreeHidden(QTreeWidgetItem *item, bool hidden);
    static void searchChildren(QTreeWidgetItem *item, const QString &text);
    // The icons of the last pass's replies.
    void applyNodeStates();

    QHBoxLayout *m_layout = nullptr;
    QTreeWidget *m_tree = nullptr;
    QTreeWidgetItem *m_root = nullptr;
    std::vector<DataQRM_Source_DevInfo> m_rows;
    QVector<HostClient> m_nodeStates;
    QVector<QTreeWidgetItem *> m_sourceItems;
    std::vector<std::unique_ptr<SourceInfoUserData>> m_userData;
    QHash<const QTreeWidgetItem *, SourceInfoUserData *> m_itemData;
    std::unordered_map<const QTreeWidgetItem *, GroupLoad> m_loads;
    QHash<int, QTreeWidgetItem *> m_groupItems;
    QHash<QString, QTreeWidgetItem *> m_sourceById;
    QHash<const QTreeWidgetItem *, qint64> m_sourceSort;
    QString m_search;
    int m_userId = 0;
    bool m_whole = false;
    DevsMantainProc *m_proc = nullptr;
    QTimer *m_timer = nullptr;
};
