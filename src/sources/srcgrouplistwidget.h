#pragma once

#include "db/sourcegrouptable.h"
#include "db/sourceinfo.h"
#include "net/devsmantainproc.h"
#include "widgets/mybasewidget.h"

#include <QHash>
#include <QObject>
#include <QPoint>
#include <QString>
#include <QVector>

#include <memory>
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
// each source's input state as its icon. Loaded at construction and by reload().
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
    };
    // Icon states of a source item.
    enum State { StateOffline = 0, StateNoInput = 1, StateOnline = 2 };
    static constexpr int kPollDelayMs = 1000;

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
    void loadTree();
    // Puts the groups whose parent is groupId, each with its own children, and then the
    // sources of groupId under parent; entries placed are marked and never placed again.
    void addChildren(int groupId, QTreeWidgetItem *parent, const std::vector<SourceGroupData> &groups,
                     std::vector<bool> &groupPlaced, const std::vector<DataQRM_Source_DevInfo> &sources,
                     std::vector<bool> &sourcePlaced);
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
    DevsMantainProc *m_proc = nullptr;
    QTimer *m_timer = nullptr;
};
