/*
 * Lets the operator drag nodes from a list onto a wall grid, and keeps the list to the nodes that
 * are still free. setWall fills the list and starts a timer; each tick judges the last round of
 * searches and sends the next, and m_answered holds the addresses heard from in between. A drag
 * moves a label with the pointer, and its final rectangle goes to VirWall1. The grid reports back
 * through bindNode and unBindNode, which take entries out of the list or put them back and emit
 * signalDataChange.
 */
#include "wallsetup/bindnodedlg.h"

#include "base/helpers.h"
#include "core/globaldata.h"
#include "core/uidata.h"
#include "net/nodecommand.h"
#include "net/udpsearchthread.h"
#include "wall/cursorposition.h"
#include "wallsetup/virwall1.h"
#include "wallsetup/wallsetupresources.h"
#include "widgets/lightsurface.h"
#include "widgets/mydraglistwidget.h"
#include "widgets/statecolors.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QJsonObject>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace {

// The colour is the same as kEntryBackground below. Change both together, since markEntry picks
// its text shades to be readable on that background.
const char *const kEntryStyle = "background-color: rgb(61,71,131);color:#ffffff;";
// The navy of the list entries (kEntryStyle), under their state colours.
const QColor kEntryBackground(61, 71, 131);

} // namespace

BindNodeDlg::BindNodeDlg(QWidget *parent, const BindNodeTiming &timing) : QDialog(parent), m_timing(timing)
{
    initWallSetupResources();
    setObjectName(QStringLiteral("BindNodeDlg"));
    markLightSurface(this);
    resize(1167, 716);
    setWindowTitle(tr("绑定节点"));
    setWindowIcon(QIcon(QStringLiteral(":/Resources/Resources/img/appIcon.png")));
    // Masking keeps the other flags the dialog already has and removes only the help button.
    setWindowFlags((windowFlags() & ~Qt::WindowContextHelpButtonHint) | Qt::WindowMinimizeButtonHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    setStyleSheet(QStringLiteral("background-color:") + UIData::instance()->getDialogBgColor() + QStringLiteral(";"));

    auto *outer = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    m_list = new MyDragListWidget(this);
    m_list->setObjectName(QStringLiteral("listWidget"));
    m_list->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    m_list->setMaximumWidth(164);
    top->addWidget(m_list);
    m_frame = new VirWall1(this);
    m_frame->setObjectName(QStringLiteral("frame"));
    m_frame->setFrameShape(QFrame::StyledPanel);
    m_frame->setFrameShadow(QFrame::Raised);
    top->addWidget(m_frame, 1);
    outer->addLayout(top, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancelBtn = new QPushButton(tr("取消"), this);
    m_cancelBtn->setObjectName(QStringLiteral("pushButton"));
    m_cancelBtn->setMinimumSize(140, 28);
    buttons->addWidget(m_cancelBtn);
    m_clearBtn = new QPushButton(tr("清除"), this);
    m_clearBtn->setObjectName(QStringLiteral("pushButton_2"));
    m_clearBtn->setMinimumSize(140, 28);
    buttons->addWidget(m_clearBtn);
    buttons->addStretch(1);
    outer->addLayout(buttons);

    // Icon mode first: it switches movement and wrapping, which the lines after it set.
    m_list->setViewMode(QListView::IconMode);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setMovement(QListView::Static);
    m_list->setResizeMode(QListView::Adjust);
    m_list->setItemAlignment(Qt::AlignCenter);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_list->setWrapping(false);
    m_list->setFlow(QListView::TopToBottom);

    // The label belongs to no layout, so onStartDarg can place it anywhere over the dialog.
    m_dragLabel = new QLabel(this);
    m_dragLabel->setObjectName(QStringLiteral("dragLabel"));
    m_dragLabel->setAlignment(Qt::AlignCenter);
    m_dragLabel->setStyleSheet(QString::fromLatin1(kEntryStyle));
    m_dragLabel->setGeometry(0, 0, 160, 90);
    m_dragLabel->hide();

    // Created without a parent, so the destructor has to delete it.
    m_search = new UdpSearchThread;

    // Queued connections run these slots from the event loop, after the emitting widget has
    // returned. Removing list entries or opening the message box thus never happens inside that
    // widget's own event handling.
    connect(m_list, &MyDragListWidget::startDrag, this, &BindNodeDlg::onStartDarg, Qt::QueuedConnection);
    connect(m_list, &MyDragListWidget::endDrag, this, &BindNodeDlg::onEndDarg, Qt::QueuedConnection);
    connect(this, &BindNodeDlg::signalSignalDragEnd, m_frame, &VirWall1::onDragSignalEnd, Qt::QueuedConnection);
    connect(m_frame, &VirWall1::unBindNode, this, &BindNodeDlg::onUnBindNode, Qt::QueuedConnection);
    connect(m_frame, &VirWall1::bindNode, this, &BindNodeDlg::onBindNode, Qt::QueuedConnection);
    connect(m_cancelBtn, &QPushButton::clicked, this, &BindNodeDlg::onCancelClicked, Qt::QueuedConnection);
    connect(m_clearBtn, &QPushButton::clicked, this, &BindNodeDlg::onClearAllBind, Qt::QueuedConnection);
    // Selects the overload with four arguments. Queuing makes the slot run in the dialog's thread
    // whichever thread emits, which matters because it touches widgets.
    connect(m_search, QOverload<QString, QString, int, int>::of(&NodeDiscoveryThread::signalGetNode), this,
            &BindNodeDlg::onSignalGetNode, Qt::QueuedConnection);

    // Only prepared here; setWall starts it once there are addresses to search for.
    m_timer = new QTimer(this);
    m_timer->setInterval(m_timing.searchPeriodMs);
    connect(m_timer, &QTimer::timeout, this, &BindNodeDlg::onTimeOut);
}

// The timer goes first, so no new search can start while the thread is shut down. Deleting a
// running QThread is fatal, hence quit and wait before the delete. The wait has no time limit and
// blocks until the thread has ended.
BindNodeDlg::~BindNodeDlg()
{
    disconnect(m_timer, nullptr, this, nullptr);
    m_timer->stop();
    delete m_timer;
    m_timer = nullptr;
    disconnect(m_search, nullptr, this, nullptr);
    m_search->quit();
    m_search->wait();
    delete m_search;
    m_search = nullptr;
}

void BindNodeDlg::setWall(int wallId, int nodeType)
{
    m_frame->setWallId(wallId);
    m_wallId = wallId;
    m_nodeType = nodeType;

    m_outputs.clear();
    SQLiteDB::MatrixOutputTable().getList(0, m_outputs);
    for (const MatrixOutputInfo &output : m_outputs) {
        if (output.dev_model != nodeType)
            continue;
        const QString ip = fieldText(output.ip);
        // An address enters the search list once, so outputs that share it cause one search per
        // round, while onInsertItem is called for each of them.
        if (!m_searchList.contains(ip))
            m_searchList << ip;
        m_list->onInsertItem(ip, fieldText(output.name));
    }

    // Sends the first searches at once instead of after a full timer period.
    onTimeOut();
    m_timer->start();
}

void BindNodeDlg::setGrid(int rows, int cols, int unitWidth, int unitHeight)
{
    m_rows = rows;
    m_cols = cols;
    m_unitWidth = unitWidth;
    m_unitHeight = unitHeight;
    m_frame->setGrid(rows, cols, unitWidth, unitHeight, false);
}

void BindNodeDlg::sendSelect(const QString &ip, int flag)
{
    // The message for flag 1 is {"cmd":"select","flag":1}. A drag sends 1 when it starts and 0
    // when it ends.
    sendJsonToNode(ip, QJsonObject{{QStringLiteral("cmd"), QStringLiteral("select")}, {QStringLiteral("flag"), flag}});
}

// The index must be that of an existing entry, as the item is used without a null check.
void BindNodeDlg::markEntry(int index, bool online)
{
    QListWidgetItem *entry = m_list->item(index);
    const QColor colour = readableShade(online ? kDecoderOnlineHue : kDecoderOfflineHue, kEntryBackground);
    entry->setData(Qt::UserRole, online ? 1 : 0);
    entry->setForeground(colour);
    // The entry's label covers the item's own text, so the label carries the colour
    // too; otherwise the operator would never see it.
    if (auto *label = qobject_cast<QLabel *>(m_list->itemWidget(entry)))
        label->setStyleSheet(QStringLiteral("background-color: %1;color:%2;").arg(kEntryBackground.name(), colour.name()));
}

// The order matters: judge the round that has ended, forget its answers, then search again.
// Clearing first would mark every entry offline at each tick. A node that falls silent after tick
// 2 keeps its online colour until tick 3, whereas an answer shows at once through onSignalGetNode.
void BindNodeDlg::onTimeOut()
{
    for (int i = 0; i < m_list->count(); ++i) {
        if (!m_answered.contains(m_list->item(i)->data(MyDragListWidget::AddressRole).toString()))
            markEntry(i, false);
    }
    m_answered.clear();
    for (const QString &ip : std::as_const(m_searchList))
        m_search->search(ip);
}

void BindNodeDlg::onSignalGetNode(QString ip, QString mac, int devType, int devModel)
{
    Q_UNUSED(mac)
    Q_UNUSED(devType)
    Q_UNUSED(devModel)
    if (!m_answered.contains(ip))
        m_answered << ip;
    // The loop goes on after a match, so every entry with this address turns online.
    for (int i = 0; i < m_list->count(); ++i) {
        if (m_list->item(i)->data(MyDragListWidget::AddressRole).toString() == ip)
            markEntry(i, true);
    }
}

// Runs repeatedly during one drag, and the label's hidden state tells the first call from the
// rest. The first call shows the label and sends the select command; later ones only move it, so
// the node is not sent a command for each movement.
void BindNodeDlg::onStartDarg(QString ip, QString name)
{
    Q_UNUSED(name)
    const QPoint at = mapFromGlobal(WallCursor::globalPos());
    // Centres the 160 x 90 label on the pointer: with the pointer at (300, 200) its corner is at
    // (220, 155).
    const QRect place(at.x() - 80, at.y() - 45, 160, 90);
    if (m_dragLabel->isHidden()) {
        m_dragLabel->setGeometry(place);
        m_dragLabel->setText(ip);
        // Lifts the label above its siblings, the list and the grid, which would otherwise cover
        // it.
        m_dragLabel->raise();
        m_dragLabel->show();
        sendSelect(ip, 1);
    } else {
        m_dragLabel->setGeometry(place);
    }
}

void BindNodeDlg::onEndDarg(QString ip, QString name)
{
    // A hidden label means no drag is under way, so there is nothing to drop and no select to take
    // back.
    if (m_dragLabel->isHidden())
        return;
    // Global coordinates, because the receiving widget has an origin of its own.
    const QRect rect(m_dragLabel->mapToGlobal(QPoint(0, 0)), m_dragLabel->size());
    m_dragLabel->hide();
    emit signalSignalDragEnd(rect, ip, name);
    // Sent wherever the label was dropped. The signal above is queued, so this goes out before the
    // grid handles the drop.
    sendSelect(ip, 0);
}

void BindNodeDlg::onBindNode(QString ip, QString name)
{
    // Every entry of that address leaves the list, not only the first.
    int entries = 0;
    // Counted before anything is deleted, since deletions shift the indexes and shrink the count
    // that this loop relies on.
    for (int i = 0; i < m_list->count(); ++i)
        entries += m_list->item(i)->data(MyDragListWidget::AddressRole).toString() == ip ? 1 : 0;
    for (int i = 0; i < entries; ++i)
        m_list->onDeleteItem(ip, name);
    emit signalDataChange();
}

void BindNodeDlg::onUnBindNode(QString ip, QString name)
{
    // Binding does not shorten m_searchList, so a node taken from this list is still searched for
    // while bound. Its returning entry gets its colour from the next answer or tick.
    m_list->onInsertItem(ip, name);
    emit signalDataChange();
}

void BindNodeDlg::onClearAllBind()
{
    // Yes is the default button and No the one for Escape; any answer but Yes leaves the bindings
    // alone.
    const int answer = GlobalData::instance()->showMessageBox(tr("取消绑定"), tr("是否取消该屏组的所有绑定的节点？"),
                                                              QMessageBox::Yes | QMessageBox::Default,
                                                              QMessageBox::No | QMessageBox::Escape);
    if (answer != QMessageBox::Yes)
        return;
    QVector<WallNodeInfo> freed;
    m_frame->removeAllNodes(freed);
    for (const WallNodeInfo &node : std::as_const(freed))
        m_list->onInsertItem(fieldText(node.ip), fieldText(node.name));
    // One signal covers the whole batch, and a wall without bound nodes sends none.
    if (!freed.isEmpty())
        emit signalDataChange();
}

void BindNodeDlg::onCancelClicked()
{
    // Closes the dialog with the result Rejected; this slot undoes no binding.
    reject();
}
