/*
 * Fills a table with the outputs of one matrix and keeps its state column in step with the node
 * poller. The constructor builds the empty table and subscribes to DevsMantain, then setMatrixInfo
 * reads the rows from the database and takes their first states from the poller's last results.
 * Later polls arrive in onUpdateDevState, which finds rows by their address text. Both paths write
 * the state through setRowOnline, so its wording and colours are decided in one place.
 */
#include "wallsetup/addmatrixnodedlg.h"

#include "base/helpers.h"
#include "net/devsmantain.h"
#include "widgets/closecross.h"
#include "widgets/sorttableitems.h"
#include "widgets/statecolors.h"

#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

AddMatrixNodeDlg::AddMatrixNodeDlg(QWidget *parent) : QDialog(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("AddMatrixNodeDlg"));
    resize(663, 492);
    auto *horizontal = new QHBoxLayout(this);
    horizontal->setObjectName(QStringLiteral("horizontalLayout"));
    auto *vertical = new QVBoxLayout;
    vertical->setObjectName(QStringLiteral("verticalLayout"));
    m_name = new QLabel(this);
    m_name->setObjectName(QStringLiteral("matrixName"));
    m_table = new QTableWidget(this);
    m_table->setObjectName(QStringLiteral("tableWidget_2"));
    vertical->addWidget(m_name);
    vertical->addWidget(m_table);
    horizontal->addLayout(vertical);
    setWindowTitle(tr("查看节点"));
    addDialogCloseCross(this, vertical);

    m_table->setColumnCount(5);
    m_table->setHorizontalHeaderLabels({tr("全选"), tr("ID"), tr("IP地址"), tr("状态"), tr("输出分辨率")});
    const int widths[] = {50, 60, 168, 80, 180};
    for (int c = 0; c < 5; ++c)
        m_table->setColumnWidth(c, widths[c]);
    QHeaderView *header = m_table->horizontalHeader();
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The last column fills whatever width is left, so its 180 above is no fixed width.
    header->setStretchLastSection(true);
    m_table->verticalHeader()->setVisible(false);
    m_table->setShowGrid(false);
    m_table->setFrameShape(QFrame::Box);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(header, &QHeaderView::sectionClicked, this, &AddMatrixNodeDlg::onTableWidgetHeadClicked2);
    connect(DevsMantain::instance(), &DevsMantain::updateDevsState, this, &AddMatrixNodeDlg::onUpdateDevState);
}

AddMatrixNodeDlg::~AddMatrixNodeDlg()
{
    // The header is a child and outlives this destructor's body, so its connection is cut before
    // the dialog is taken apart.
    disconnect(m_table->horizontalHeader(), nullptr, this, nullptr);
}

void AddMatrixNodeDlg::setMatrixInfo(MatrixInfo info)
{
    m_matrixId = info.id;
    m_name->setText(tr("矩阵名称: ") + fieldText(info.name));
    m_outputs.clear();
    // The reader gives the outputs in the nodes' sort order; the table keeps it.
    SQLiteDB::MatrixOutputTable().getList(m_matrixId, m_outputs);
    // The stored state is what discovery found; the poller knows whether the node answers.
    QHash<QString, int> polled;
    // Keyed by address text; if an address occurs twice, the later record wins.
    for (const DevNetState &state : DevsMantain::instance()->lastStates())
        polled.insert(fieldText(state.ip), state.state);
    for (const MatrixOutputInfo &output : m_outputs) {
        // The row count before the insertion is the index of the new last row, which keeps the
        // reader's order.
        const int row = m_table->rowCount();
        m_table->insertRow(row);
        auto *check = new QTableWidgetItem;
        check->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        check->setCheckState(Qt::Unchecked);
        m_table->setItem(row, 0, check);
        m_table->setItem(row, 1, new QTableWidgetItem(QString::number(output.id)));
        m_table->setItem(row, 2, new IPTableWidgetItem(fieldText(output.ip)));
        // This empty item must exist before setRowOnline, which uses the cell's item without a
        // null check.
        m_table->setItem(row, 3, new QTableWidgetItem);
        // value() gives 0 for an address the poller has not reported, so such a node starts as
        // offline.
        setRowOnline(row, polled.value(fieldText(output.ip)) != 0);
        // Width 1920, height 1080 and hz 60 give "1920x1080@60".
        m_table->setItem(row, 4, new QTableWidgetItem(QString::asprintf("%dx%d@%d", output.width, output.height,
                                                                         output.hz)));
    }
}

void AddMatrixNodeDlg::setRowOnline(int row, bool online)
{
    QTableWidgetItem *state = m_table->item(row, 3);
    state->setText(online ? tr("在线") : tr("离线"));
    state->setForeground(online ? kOnlineTextColor : kOfflineTextColor);
}

void AddMatrixNodeDlg::onUpdateDevState(QVector<DevNetState> &states)
{
    // The row loop does not stop at the first match, so outputs that share an address change
    // together. Rows whose address is not in this batch keep their last state.
    for (const DevNetState &state : qAsConst(states)) {
        const QString ip = fieldText(state.ip);
        for (int row = 0; row < m_table->rowCount(); ++row)
            if (m_table->item(row, 2)->text() == ip)
                setRowOnline(row, state.state != 0);
    }
}

void AddMatrixNodeDlg::onTableWidgetHeadClicked2(int) {}
