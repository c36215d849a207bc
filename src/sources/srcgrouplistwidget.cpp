/*
 * Shows the source groups and sources granted to the current user as a tree and keeps the source
 * icons in step with polled input states. A small tree is read whole; a large one is read in
 * slices as groups are opened, with m_loads holding how far each group has been read. A search can
 * add items ahead of their slice, and the slice later moves them into place. Polling is a loop:
 * the timer starts a pass, replies gather in m_nodeStates, and the finish signal applies them and
 * restarts the timer. Several tables use item pointers as keys, so items and tables are dropped
 * together in reload.
 */
#include "sources/srcgrouplistwidget.h"
#include "base/helpers.h"

#include "core/globaldata.h"
#include "core/uidata.h"
#include "db/sourcegrouptable.h"
#include "db/sourcetable.h"
#include "sources/sourcetreeresources.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDebug>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <cstring>
#include <tuple>

namespace {

const char kIconOnline[] = ":/Resources/img/icon/pc.png";
const char kIconNoInput[] = ":/Resources/img/icon/pc_disconnect.png";
const char kIconOffline[] = ":/Resources/img/icon/pc_offline.png";
const char kIconFolder[] = ":/Resources/img/icon/folder.png";
const char kIconFolderOpen[] = ":/Resources/img/icon/folder-open.png";

const char kTreeStyle[] = "QTreeWidget::item{color:rgb(255,255,255)}QTreeWidget::item:selected{color:rgb(127,127,127)}";

// Copies a text field into a smaller or larger one: at most limit bytes, never past the
// end of either field, and never beyond the source's terminator.
template <std::size_t D, std::size_t S>
void copyField(char (&dst)[D], const char (&src)[S], std::size_t limit = D - 1)
{
    // The smallest of the three bounds wins. With a 20 byte destination, a 64 byte source and a
    // limit of 39, at most 19 bytes are copied, which leaves room for the terminator; a source
    // without a terminator stops at its own size.
    const std::size_t n = strnlen(src, std::min({limit, D - 1, S}));
    std::memcpy(dst, src, n);
    dst[n] = '\0';
}

// Groups and the root are neither drop targets nor draggable; sources may be dragged
// but take no drop either.
void setGroupFlags(QTreeWidgetItem *item)
{
    item->setFlags(item->flags() & ~(Qt::ItemIsDropEnabled | Qt::ItemIsDragEnabled));
}

void setSourceFlags(QTreeWidgetItem *item)
{
    item->setFlags((item->flags() & ~Qt::ItemIsDropEnabled) | Qt::ItemIsDragEnabled);
}

} // namespace

SourceInfoUserData::SourceInfoUserData() : info{} {}

// info is zeroed first, so the bytes behind each copied text are zero too.
SourceInfoUserData::SourceInfoUserData(const DataQRM_Source_DevInfo &row) : info{}
{
    info.dev_id = row.dev_id;
    copyField(info.ip, row.ip, 19);
    copyField(info.name, row.name);
    copyField(info.id, row.id, 39);
    info.type = row.type;
    info.width = row.width;
    info.height = row.height;
    info.sub_width = row.sub_width;
    info.sub_height = row.sub_height;
    info.fps = row.fps;
    copyField(info.media_url, row.media_url, 255);
    copyField(info.sub_media_url, row.sub_media_url, 255);
    info.b_audio = row.b_audio;
    // Keeps the low 32 bits and reads them as signed: 5 stays 5, 0xffffffff becomes -1. The tree
    // itself sorts by the uncut row.sort, kept in m_sourceSort.
    info.sort = static_cast<std::int32_t>(static_cast<std::uint32_t>(row.sort & 0xffffffff));
    info.b_server = row.b_server;
    copyField(info.server_ip, row.server_ip, 19);
}

SrcGroupListWidget::SrcGroupListWidget(QWidget *parent) : SrcGroupListWidget(DevsMantainTiming(), parent) {}

SrcGroupListWidget::SrcGroupListWidget(const DevsMantainTiming &timing, QWidget *parent) : MyBaseWidget(parent)
{
    init(timing);
}

SrcGroupListWidget::~SrcGroupListWidget()
{
    // The timer goes first because its timeout slot uses m_proc, which is deleted next. Neither
    // object has a parent, so both are deleted by hand.
    m_timer->disconnect(this);
    m_timer->stop();
    delete m_timer;
    m_timer = nullptr;
    // The worker joins its threads; replies still queued for this object die with it.
    m_proc->disconnect(this);
    delete m_proc;
    m_proc = nullptr;
}

void SrcGroupListWidget::setupUi()
{
    setObjectName(QStringLiteral("SrcGroupListWidget"));
    setWindowTitle(QStringLiteral("Form"));
    m_layout = new QHBoxLayout(this);
    m_layout->setObjectName(QStringLiteral("horizontalLayout"));
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("treeWidget"));
    m_tree->headerItem()->setText(0, QStringLiteral("1"));
    m_layout->addWidget(m_tree);
}

// The order matters: the pictures are registered before an icon is made, and m_proc exists before
// loadTree, because placeSource hands it the addresses to poll.
void SrcGroupListWidget::init(const DevsMantainTiming &timing)
{
    initSourceTreeResources();
    setupUi();

    m_tree->setStyleSheet(QString::fromLatin1(kTreeStyle));
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tree->setAlternatingRowColors(false);
    m_tree->setFocusPolicy(Qt::NoFocus);
    QHeaderView *header = m_tree->header();
    header->setVisible(false);
    header->setHighlightSections(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setDefaultSectionSize(100);
    header->setStretchLastSection(true);
    header->setSortIndicator(0, Qt::AscendingOrder);
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_tree->collapseAll();
    // A drag source only: the wall canvas takes the drop.
    m_tree->setDragEnabled(true);
    m_tree->setDragDropMode(QAbstractItemView::DragOnly);
    m_tree->setAcceptDrops(false);
    m_tree->setDropIndicatorShown(false);
    m_tree->setFrameShape(QFrame::NoFrame);
    // Without mouse tracking itemEntered comes only while a button is held, and onItemEntered
    // could not set the tooltip on a plain hover.
    m_tree->setMouseTracking(true);
    QFont font = QApplication::font();
    // A size of 0 or less keeps the application font's own size.
    const int fontSize = GlobalData::instance()->getDefaultFontSize();
    if (fontSize > 0)
        font.setPointSize(fontSize);
    m_tree->setFont(font);

    m_timer = new QTimer;
    m_proc = new DevsMantainProc(timing);
    connect(m_tree, &QTreeWidget::itemClicked, this, &SrcGroupListWidget::onItemClicked);
    connect(m_timer, &QTimer::timeout, this, &SrcGroupListWidget::onTimeOut);
    connect(m_proc, &DevsMantainProc::signalReturn, this, &SrcGroupListWidget::onSignalGetNode);
    connect(m_proc, &DevsMantainProc::finish, this, &SrcGroupListWidget::onSearchFinish);

    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    // A click already opens or closes a group in onItemClicked, so the view's own double-click
    // toggle is turned off.
    m_tree->setExpandsOnDoubleClick(false);
    m_root = new QTreeWidgetItem(m_tree);
    m_root->setText(0, tr("信号列表"));
    // Id 0 stands for the root: it is the parent id its children are queried by, and the expand
    // and collapse slots leave the icon of id 0 alone.
    m_root->setData(0, RoleId, 0u);
    m_root->setData(0, RoleIsSource, 0);
    setGroupFlags(m_root);
    // itemExpanded is connected further down, so opening the root here reads nothing; loadTree
    // does the first read.
    m_root->setExpanded(true);
    loadTree();
    m_tree->setEditTriggers(QAbstractItemView::DoubleClicked);
    connect(m_tree, &QTreeWidget::itemEntered, this, &SrcGroupListWidget::onItemEntered);
    connect(m_tree, &QWidget::customContextMenuRequested, this, &SrcGroupListWidget::onShowMenu);
    connect(m_tree, &QTreeWidget::itemCollapsed, this, &SrcGroupListWidget::onItemCollapsed);
    connect(m_tree, &QTreeWidget::itemExpanded, this, &SrcGroupListWidget::onItemExpanded);

    // Nothing else starts the poll: the first pass runs one delay after construction.
    m_timer->start(kPollDelayMs);
}

void SrcGroupListWidget::loadTree()
{
    // Read on each load, not once in init, so that reload follows a change of user.
    m_userId = UIData::instance()->getCurrentUserId();
    // Two counts of at most one row each decide: a few rows are built whole, as the
    // operator knows the tree; many are built as they are opened.
    m_whole = !SQLiteDB::SourceTable().grantedMoreThan(m_userId, kWholeTreeRows) &&
              !SQLiteDB::SourceGroupTable().grantedMoreThan(m_userId, kWholeTreeRows);
    // loadSlice returns at once for an item without an entry, so the root's entry has to be made
    // first.
    m_loads[m_root] = GroupLoad();
    loadSlice(m_root, m_whole ? -1 : kSliceRows, m_whole);
}

// Reads the next slice of a group's children, going on from the stored keys. Groups come first;
// sources follow once all groups are placed and the slice has room left. With a limit of 100, 30
// groups left and 500 sources, it asks for 101 groups, gets 30, then asks for 71 sources and keeps
// 70. A negative limit reads everything, and whole also descends into each group placed.
void SrcGroupListWidget::loadSlice(QTreeWidgetItem *group, int limit, bool whole)
{
    const auto found = m_loads.find(group);
    if (found == m_loads.end())
        return;
    // Entries of an unordered_map stay where they are while others are added.
    GroupLoad &load = found->second;
    // Set before the query, so that neither the recursion below nor an expand signal starts a
    // second first read of this group.
    load.read = true;
    const int groupId = static_cast<int>(group->data(0, RoleId).toUInt());
    // One row more than wanted tells whether anything is left: 101 rows for a limit of 100 mean
    // another slice, 100 or fewer mean the end.
    const int asked = limit < 0 ? -1 : limit + 1;
    int room = limit;
    if (!load.groupsDone) {
        std::vector<SourceGroupData> rows;
        std::vector<SQLiteDB::SliceKey> keys;
        SQLiteDB::SourceGroupTable().getGrantedSlice(m_userId, &groupId, std::string(), load.groupsAfter, asked, rows,
                                                     keys);
        load.groupsDone = limit < 0 || rows.size() <= static_cast<std::size_t>(limit);
        if (!load.groupsDone)
            rows.resize(static_cast<std::size_t>(limit));
        // Takes the key of the last row kept, not of the extra one, which would otherwise be lost
        // between two slices. Without rows the old key stays.
        if (!rows.empty() && keys.size() >= rows.size())
            load.groupsAfter = keys[rows.size() - 1];
        room -= static_cast<int>(rows.size());
        for (const SourceGroupData &row : rows) {
            QTreeWidgetItem *item = placeGroup(group, row, true);
            if (whole && !m_loads.at(item).read)
                loadSlice(item, -1, true);
        }
    }
    // When the groups fill the slice exactly, room is 0 and the sources wait for the next slice;
    // sourcesDone stays false, so the group keeps its item for more. Without a limit room may turn
    // negative, but it is not used then.
    if (load.groupsDone && !load.sourcesDone && (limit < 0 || room > 0)) {
        std::vector<DataQRM_Source_DevInfo> rows;
        std::vector<SQLiteDB::SliceKey> keys;
        SQLiteDB::SourceTable().getGrantedSlice(m_userId, &groupId, QString(), load.sourcesAfter,
                                                limit < 0 ? -1 : room + 1, rows, keys);
        load.sourcesDone = limit < 0 || rows.size() <= static_cast<std::size_t>(room);
        if (!load.sourcesDone)
            rows.resize(static_cast<std::size_t>(room));
        if (!rows.empty() && keys.size() >= rows.size())
            load.sourcesAfter = keys[rows.size() - 1];
        for (const DataQRM_Source_DevInfo &row : rows)
            placeSource(group, row, true);
    }
    updateMore(group);
}

// Keeps a parent's children in three runs: the first load.placed ones in table order, then those a
// search found early, then the item for more. With 3 placed and 2 found early, the next row in
// order goes to index 3, pushing the early ones back. Only in-order items raise the count.
void SrcGroupListWidget::place(QTreeWidgetItem *parent, QTreeWidgetItem *item, bool inOrder)
{
    GroupLoad &load = m_loads.at(parent);
    if (item->parent() == parent) {
        // Moved into its place: it stays open when it was.
        const bool open = item->isExpanded();
        parent->removeChild(item);
        parent->insertChild(load.placed++, item);
        item->setExpanded(open);
        return;
    }
    if (inOrder) {
        parent->insertChild(load.placed, item);
        ++load.placed;
        return;
    }
    // Found early: among the others found early, at the place the table's order gives.
    const int end = parent->childCount() - (load.more ? 1 : 0);
    // The in-order run comes before everything found early, so the walk starts behind it; end
    // stops short of the item for more, which stays last.
    int at = load.placed;
    while (at < end && !comesBefore(item, parent->child(at)))
        ++at;
    parent->insertChild(at, item);
}

// Groups come before sources. Sources compare by sort value, then by the UTF-8 bytes of the name,
// then by id: sort 1 "b" precedes sort 2 "a", and with equal sorts "B" precedes "a", as its byte
// is smaller.
bool SrcGroupListWidget::comesBefore(const QTreeWidgetItem *a, const QTreeWidgetItem *b) const
{
    if (isSource(a) != isSource(b))
        return isSource(b);
    if (!isSource(a)) // a group's id is its rowid, the order of the groups' table
        return a->data(0, RoleId).toUInt() < b->data(0, RoleId).toUInt();
    const auto key = [this](const QTreeWidgetItem *item) {
        return std::make_tuple(m_sourceSort.value(item), item->text(0).toUtf8(), item->data(0, RoleId).toString());
    };
    return key(a) < key(b);
}

// Makes one item per non-zero group id. An item that exists already is moved only when its row now
// arrives in table order; a search hit leaves it where it is.
QTreeWidgetItem *SrcGroupListWidget::placeGroup(QTreeWidgetItem *parent, const SourceGroupData &group, bool inOrder)
{
    QTreeWidgetItem *item = m_groupItems.value(group.id, nullptr);
    if (item) {
        if (inOrder)
            place(parent, item, true);
        return item;
    }
    item = new QTreeWidgetItem;
    item->setText(0, QString::fromStdString(group.name));
    item->setData(0, RoleId, static_cast<uint>(group.id));
    item->setData(0, RoleIsSource, 0);
    item->setSizeHint(0, QSize(120, 30));
    item->setIcon(0, QIcon(QString::fromLatin1(kIconFolder)));
    setGroupFlags(item);
    // Creates the entry that loadSlice and place later fetch with at(), which throws when it is
    // missing.
    GroupLoad &load = m_loads[item];
    // Marked as fully read, a stored group 0 is not queried. Its id would fetch the root's own
    // children again, and building the whole tree would not end. It also stays out of
    // m_groupItems, so id 0 keeps meaning the root.
    if (group.id == 0) {
        // Group 0 is the top: its children stand under the root and nowhere else.
        load.read = load.groupsDone = load.sourcesDone = true;
    } else {
        m_groupItems.insert(group.id, item);
        // Its children are not read yet: it shows that it can be opened.
        item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    }
    place(parent, item, inOrder);
    // Runs after place, because hiding has no effect on an item outside the tree and showing a
    // match climbs through its parents.
    applySearchTo(item);
    return item;
}

// Makes one item per source id, filling the lookup tables before the item is placed. A later row
// with the same id gets the existing item, whose texts are not refreshed.
QTreeWidgetItem *SrcGroupListWidget::placeSource(QTreeWidgetItem *parent, const DataQRM_Source_DevInfo &row,
                                                 bool inOrder)
{
    const QString id = fieldText(row.id);
    QTreeWidgetItem *item = m_sourceById.value(id, nullptr);
    if (item) {
        if (inOrder)
            place(parent, item, true);
        return item;
    }
    m_rows.push_back(row);
    // Each record has its own allocation, so the raw pointer stored in the item and in m_itemData
    // stays valid while the vector grows.
    m_userData.push_back(std::make_unique<SourceInfoUserData>(row));
    SourceInfoUserData *data = m_userData.back().get();
    item = new QTreeWidgetItem;
    // A new source looks online until the next applyNodeStates sets its real state.
    item->setIcon(0, QIcon(QString::fromLatin1(kIconOnline)));
    item->setText(0, fieldText(row.name));
    item->setData(0, RoleIsSource, 1);
    item->setData(0, RoleId, id);
    const QString ip = fieldText(row.ip);
    item->setData(0, RoleIp, ip);
    // For code of this process only: nothing reads it back from drag data, which
    // may come from another program.
    item->setData(0, RoleUserData, static_cast<qulonglong>(reinterpret_cast<quintptr>(data)));
    // The poll asks the addresses of the built items only.
    m_proc->addIp(ip);
    setSourceFlags(item);
    m_sourceItems.append(item);
    m_itemData.insert(item, data);
    m_sourceById.insert(id, item);
    // Stored before place, since comesBefore reads the sort value from here; a missing entry would
    // yield a default value and a wrong position.
    m_sourceSort.insert(item, row.sort);
    place(parent, item, inOrder);
    applySearchTo(item);
    return item;
}

// Keeps exactly one item for more under a group while rows are left, and removes it after the last
// slice. From then on the group shows its arrow only if it has children.
void SrcGroupListWidget::updateMore(QTreeWidgetItem *group)
{
    GroupLoad &load = m_loads.at(group);
    const bool done = load.groupsDone && load.sourcesDone;
    if (done) {
        // Deleting an item also takes it out of its parent, and deleting null does nothing when
        // the group never had one.
        delete load.more;
        load.more = nullptr;
        group->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
        return;
    }
    if (load.more)
        return;
    load.more = new QTreeWidgetItem;
    load.more->setText(0, tr("更多..."));
    load.more->setData(0, RoleMore, true);
    setGroupFlags(load.more);
    // Hidden during a search, as it is no match; an empty search text shows it again.
    load.more->setHidden(!m_search.isEmpty());
    group->addChild(load.more);
}

// Does nothing for a group without an entry or one already read to its end, as can happen when two
// queued clicks arrive for the last slice.
void SrcGroupListWidget::loadMore(QTreeWidgetItem *group)
{
    const auto found = m_loads.find(group);
    if (found != m_loads.end() && !(found->second.groupsDone && found->second.sourcesDone))
        loadSlice(group, kSliceRows, false);
}

bool SrcGroupListWidget::isMoreItem(const QTreeWidgetItem *item)
{
    return item && item->data(0, RoleMore).toBool();
}

// Returns the item of a group, building the missing groups above it. It climbs the parent ids to
// the first one in the tree, then places the chain downwards: for 7 under 4 under a shown 2, the
// chain is 7, 4, and 4 is placed before 7. Null means that the path cannot be completed.
QTreeWidgetItem *SrcGroupListWidget::groupItem(int groupId, QSet<int> &notShown)
{
    std::vector<SourceGroupData> chain;
    QSet<int> seen;
    QTreeWidgetItem *top = nullptr;
    for (int at = groupId; !top;) {
        top = at == 0 ? m_root : m_groupItems.value(at, nullptr);
        if (top)
            break;
        SourceGroupData group{};
        // Stops at an id that failed before, a loop such as 5, 6, 5, a chain of kMaxGroupDepth
        // groups, a group the table does not return for this user, or one that is its own parent.
        // The known failures are tested first, which saves the query.
        if (notShown.contains(at) || seen.contains(at) || chain.size() >= std::size_t(kMaxGroupDepth) ||
            SQLiteDB::SourceGroupTable().getGranted(m_userId, at, group) != 0 || group.id == group.parent_id) {
            // The ids below fail along with this one, so later rows of the same search under them
            // give up without a query.
            notShown.insert(at);
            notShown.unite(seen);
            return nullptr;
        }
        seen.insert(at);
        chain.push_back(group);
        at = group.parent_id;
    }
    // Placed as found early, these groups do not count as read; a later slice of their parent
    // moves them into table order.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        top = placeGroup(top, *it, false);
    return top;
}

void SrcGroupListWidget::reload()
{
    // The items first: they are looked up in the record table while they live.
    qDeleteAll(m_root->takeChildren());
    // These tables hold pointers to the deleted items or facts about them. A leftover entry could
    // be matched by a new item at the same address.
    m_sourceItems.clear();
    m_itemData.clear();
    m_userData.clear();
    m_rows.clear();
    m_loads.clear();
    m_groupItems.clear();
    m_sourceById.clear();
    m_sourceSort.clear();
    // Cleared before loadTree, or applySearchTo would hide each new item that does not match the
    // old text.
    m_search.clear();
    m_proc->clearIpList();
    loadTree();
}

// Looks the pointer up without dereferencing it; a group, the item for more or null gives null.
const SourceInfoUserData *SrcGroupListWidget::userData(const QTreeWidgetItem *item) const
{
    return m_itemData.value(item, nullptr);
}

bool SrcGroupListWidget::isSource(const QTreeWidgetItem *item)
{
    return item && item->data(0, RoleIsSource).toInt() != 0;
}

void SrcGroupListWidget::makeCurrent(const QTreeWidgetItem *item)
{
    if (const SourceInfoUserData *data = userData(item))
        UIData::instance()->setCurrentSource(data->info);
}

// Ignores anything but a source, and an unknown state leaves the present icon.
void SrcGroupListWidget::setItemIcon(QTreeWidgetItem *item, int state)
{
    if (!item || item->data(0, RoleIsSource).toInt() != 1)
        return;
    const char *icon = nullptr;
    switch (state) {
    case StateOffline:
        icon = kIconOffline;
        break;
    case StateNoInput:
        icon = kIconNoInput;
        break;
    case StateOnline:
        icon = kIconOnline;
        break;
    default:
        return;
    }
    item->setIcon(0, QIcon(QString::fromLatin1(icon)));
}

void SrcGroupListWidget::searchText(QString text)
{
    qDebug().noquote().nospace() << "SrcGroupListWidget::searchText " << text;
    // Kept for items built while the search is on: applySearchTo filters them as they are placed.
    m_search = text;
    if (text.isEmpty()) {
        setSubtreeHidden(m_root, false);
        return;
    }
    // Hides the root as well; each match then shows itself and its parents. Children of a matching
    // group stay hidden unless they match too.
    setSubtreeHidden(m_root, true);
    searchChildren(m_root, text);
    // A tree built whole holds every match already.
    if (!m_whole)
        showStoredMatches(text);
}

// Finds matches that are not built yet by asking the tables across all groups, groups first and
// then sources, each up to kSearchRows. notShown is shared by both loops, so a group without a
// usable path is looked up once per search.
void SrcGroupListWidget::showStoredMatches(const QString &text)
{
    QSet<int> notShown;
    std::vector<SourceGroupData> groups;
    std::vector<SQLiteDB::SliceKey> keys;
    SQLiteDB::SourceGroupTable().getGrantedSlice(m_userId, nullptr, text.toStdString(), SQLiteDB::SliceKey(),
                                                 kSearchRows + 1, groups, keys);
    bool cut = groups.size() > std::size_t(kSearchRows);
    groups.resize(std::min(groups.size(), std::size_t(kSearchRows)));
    for (const SourceGroupData &group : groups) {
        // Group 0 is already represented by the root, and a group that is its own parent has no
        // path up to it.
        if (group.id == 0 || group.id == group.parent_id)
            continue;
        if (QTreeWidgetItem *item = groupItem(group.id, notShown))
            showWithParents(item);
    }
    std::vector<DataQRM_Source_DevInfo> sources;
    keys.clear();
    SQLiteDB::SourceTable().getGrantedSlice(m_userId, nullptr, text, SQLiteDB::SliceKey(), kSearchRows + 1, sources,
                                            keys);
    cut = cut || sources.size() > std::size_t(kSearchRows);
    sources.resize(std::min(sources.size(), std::size_t(kSearchRows)));
    if (cut)
        qInfo().noquote() << "SrcGroupListWidget: the search shows the first" << kSearchRows
                          << "matching groups and sources";
    for (const DataQRM_Source_DevInfo &row : sources) {
        QTreeWidgetItem *parent = groupItem(row.group_id, notShown);
        if (!parent)
            continue;
        QTreeWidgetItem *item = m_sourceById.value(fieldText(row.id), nullptr);
        if (!item)
            item = placeSource(parent, row, false);
        // The table's match decides here: the source is shown even if the text comparison in
        // applySearchTo left it hidden.
        showWithParents(item);
    }
}

void SrcGroupListWidget::applySearchTo(QTreeWidgetItem *item)
{
    if (m_search.isEmpty())
        return;
    item->setHidden(true);
    if (item->text(0).contains(m_search, Qt::CaseInsensitive))
        showWithParents(item);
}

// A hidden parent hides its whole branch, so every item up to the root is shown. Closed parents
// are not opened.
void SrcGroupListWidget::showWithParents(QTreeWidgetItem *item)
{
    for (QTreeWidgetItem *up = item; up; up = up->parent())
        up->setHidden(false);
}

void SrcGroupListWidget::setSubtreeHidden(QTreeWidgetItem *item, bool hidden)
{
    item->setHidden(hidden);
    for (int i = 0; i < item->childCount(); ++i)
        setSubtreeHidden(item->child(i), hidden);
}

void SrcGroupListWidget::searchChildren(QTreeWidgetItem *item, const QString &text)
{
    for (int i = 0; i < item->childCount(); ++i) {
        QTreeWidgetItem *child = item->child(i);
        searchChildren(child, text);
        // The caption of the item for more could contain the search text, yet it is no result.
        if (!isMoreItem(child) && child->text(0).contains(text, Qt::CaseInsensitive))
            showWithParents(child);
    }
}

void SrcGroupListWidget::onItemClicked(QTreeWidgetItem *item, int)
{
    if (!item)
        return;
    if (isMoreItem(item)) {
        // The item goes away with the slice it reads: after the view is done with the click.
        QTreeWidgetItem *group = item->parent();
        // The queued call carries the group's id, not its item: a reload in between may have
        // deleted the item, and then the lookup by id finds nothing or the new one.
        const int groupId = group == m_root ? 0 : static_cast<int>(group->data(0, RoleId).toUInt());
        QMetaObject::invokeMethod(this, [this, groupId] {
            if (QTreeWidgetItem *target = groupId == 0 ? m_root : m_groupItems.value(groupId, nullptr))
                loadMore(target);
        }, Qt::QueuedConnection);
    } else if (item->data(0, RoleIsSource).toInt() == 1) {
        makeCurrent(item);
    } else {
        // Opening a group for the first time reads its first slice through onItemExpanded.
        item->setExpanded(!item->isExpanded());
    }
}

void SrcGroupListWidget::onItemEntered(QTreeWidgetItem *item, int column)
{
    if (item)
        item->setToolTip(0, item->text(0));
    qDebug() << "SrcGroupListWidget::onItemEntered" << column;
}

void SrcGroupListWidget::onItemExpanded(QTreeWidgetItem *item)
{
    if (item && item->data(0, RoleId).toUInt() != 0)
        item->setIcon(0, QIcon(QString::fromLatin1(kIconFolderOpen)));
    // A group's first slice is read when it is first opened.
    const auto found = item ? m_loads.find(item) : m_loads.end();
    // Groups of a tree built whole are marked as read already, so opening them queries nothing.
    if (found != m_loads.end() && !found->second.read)
        loadSlice(item, kSliceRows, false);
}

void SrcGroupListWidget::onItemCollapsed(QTreeWidgetItem *item)
{
    if (item && item->data(0, RoleIsSource).toInt() == 0 && item->data(0, RoleId).toUInt() != 0)
        item->setIcon(0, QIcon(QString::fromLatin1(kIconFolder)));
}

// Starts one polling pass. QTimer repeats by default, so it is stopped until onSearchFinish starts
// it again, and the replies of the pass before are dropped.
void SrcGroupListWidget::onTimeOut()
{
    m_timer->stop();
    m_nodeStates.clear();
    m_proc->queryInputState();
}

void SrcGroupListWidget::onSignalGetNode(QString ip, int inputstate)
{
    m_nodeStates.append(HostClient{ip, inputstate});
}

// Feeds the same list as the poll; onSourceAttrFinish applies and empties it.
void SrcGroupListWidget::onSourceState(QString ip, int inputstate)
{
    onSignalGetNode(ip, inputstate);
}

// Sets each source's icon from the replies for its address. No reply means offline, only zero
// states mean no input, and one non-zero state means online: replies of 0 and then 1 give online.
void SrcGroupListWidget::applyNodeStates()
{
    for (QTreeWidgetItem *item : qAsConst(m_sourceItems)) {
        int state = StateOffline;
        if (!m_nodeStates.isEmpty()) {
            const QString ip = item->data(0, RoleIp).toString();
            for (const HostClient &node : qAsConst(m_nodeStates)) {
                if (node.ip != ip)
                    continue;
                if (node.inputstate != 0) {
                    state = StateOnline;
                    break;
                }
                // The loop goes on after a zero, because a later reply for the same address may
                // still be non-zero.
                state = StateNoInput;
            }
        }
        setItemIcon(item, state);
    }
}

// After the first start in init, the timer is started only here, so polling goes on only as long
// as each pass ends with a finish signal.
void SrcGroupListWidget::onSearchFinish()
{
    applyNodeStates();
    // The next pass starts one delay after this one finished, never overlapping it.
    m_timer->start(kPollDelayMs);
}

void SrcGroupListWidget::onSourceAttrFinish()
{
    applyNodeStates();
    m_nodeStates.clear();
}

void SrcGroupListWidget::onShowMenu(QPoint)
{
    const QList<QTreeWidgetItem *> selected = m_tree->selectedItems();
    if (selected.isEmpty() || !isSource(selected.first()))
        return;
    // The source becomes current before the signal, so that a receiver building the menu finds it
    // in UIData. The menu follows the selection, not the mouse position.
    makeCurrent(selected.first());
    emit signalRightMenu();
}
