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
    m_tree->setMouseTracking(true);
    QFont font = QApplication::font();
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
    m_tree->setExpandsOnDoubleClick(false);
    m_root = new QTreeWidgetItem(m_tree);
    m_root->setText(0, tr("信号列表"));
    m_root->setData(0, RoleId, 0u);
    m_root->setData(0, RoleIsSource, 0);
    setGroupFlags(m_root);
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
    const int userId = UIData::instance()->getCurrentUserId();
    std::vector<SourceGroupData> groups;
    SQLiteDB::SourceGroupTable().getAll(groups, userId);
    std::vector<DataQRM_Source_DevInfo> sources;
    SQLiteDB::SourceTable().getAll(sources, userId);
    m_rows = sources;

    std::vector<bool> groupPlaced(groups.size(), false);
    std::vector<bool> sourcePlaced(sources.size(), false);
    addChildren(0, m_root, groups, groupPlaced, sources, sourcePlaced);
}

void SrcGroupListWidget::addChildren(int groupId, QTreeWidgetItem *parent, const std::vector<SourceGroupData> &groups,
                                     std::vector<bool> &groupPlaced,
                                     const std::vector<DataQRM_Source_DevInfo> &sources,
                                     std::vector<bool> &sourcePlaced)
{
    // A group that names itself as its parent (group 0 under the top included) would
    // hold itself: it is left out. Entries are marked placed before their children are
    // looked for, so none is placed twice and the walk always ends.
    for (std::size_t i = 0; i < groups.size(); ++i) {
        if (groupPlaced[i] || groups[i].parent_id != groupId || groups[i].id == groups[i].parent_id)
            continue;
        groupPlaced[i] = true;
        const SourceGroupData &group = groups[i];
        auto *item = new QTreeWidgetItem(parent);
        item->setText(0, QString::fromStdString(group.name));
        item->setData(0, RoleId, static_cast<uint>(group.id));
        item->setData(0, RoleIsSource, 0);
        item->setSizeHint(0, QSize(120, 30));
        item->setIcon(0, QIcon(QString::fromLatin1(kIconFolder)));
        setGroupFlags(item);
        addChildren(group.id, item, groups, groupPlaced, sources, sourcePlaced);
    }

    for (std::size_t i = 0; i < sources.size(); ++i) {
        if (sourcePlaced[i] || sources[i].group_id != groupId)
            continue;
        sourcePlaced[i] = true;
        const DataQRM_Source_DevInfo &row = sources[i];
        m_userData.push_back(std::make_unique<SourceInfoUserData>(row));
        SourceInfoUserData *data = m_userData.back().get();
        auto *item = new QTreeWidgetItem(parent);
        item->setIcon(0, QIcon(QString::fromLatin1(kIconOnline)));
        item->setText(0, fieldText(row.name));
        item->setData(0, RoleIsSource, 1);
        item->setData(0, RoleId, fieldText(row.id));
        const QString ip = fieldText(row.ip);
        item->setData(0, RoleIp, ip);
        // For code of this process only: nothing reads it back from drag data, which
        // may come from another program.
        item->setData(0, RoleUserData, static_cast<qulonglong>(reinterpret_cast<quintptr>(data)));
        m_proc->addIp(ip);
        setSourceFlags(item);
        m_sourceItems.append(item);
        m_itemData.insert(item, data);
    }
}

void SrcGroupListWidget::reload()
{
    // The items first: they are looked up in the record table while they live.
    qDeleteAll(m_root->takeChildren());
    m_sourceItems.clear();
    m_itemData.clear();
    m_userData.clear();
    m_proc->clearIpList();
    loadTree();
}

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
    if (text.isEmpty()) {
        setSubtreeHidden(m_root, false);
        return;
    }
    setSubtreeHidden(m_root, true);
    searchChildren(m_root, text);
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
        if (child->text(0).contains(text, Qt::CaseInsensitive)) {
            for (QTreeWidgetItem *up = child; up; up = up->parent())
                up->setHidden(false);
        }
    }
}

void SrcGroupListWidget::onItemClicked(QTreeWidgetItem *item, int)
{
    if (!item)
        return;
    if (item->data(0, RoleIsSource).toInt() == 1)
        makeCurrent(item);
    else
        item->setExpanded(!item->isExpanded());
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
}

void SrcGroupListWidget::onItemCollapsed(QTreeWidgetItem *item)
{
    if (item && item->data(0, RoleIsSource).toInt() == 0 && item->data(0, RoleId).toUInt() != 0)
        item->setIcon(0, QIcon(QString::fromLatin1(kIconFolder)));
}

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

void SrcGroupListWidget::onSourceState(QString ip, int inputstate)
{
    onSignalGetNode(ip, inputstate);
}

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
                state = StateNoInput;
            }
        }
        setItemIcon(item, state);
    }
}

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
    makeCurrent(selected.first());
    emit signalRightMenu();
}
