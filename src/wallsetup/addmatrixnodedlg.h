#pragma once

#include "db/matrixoutputtable.h"
#include "db/matrixtable.h"
#include "net/noderecords.h"

#include <QDialog>

#include <vector>

class QLabel;
class QTableWidget;

// "查看节点": the outputs of one matrix with their id, address, online state and output
// resolution, in the nodes' sort order. The state is the node poller's, kept current
// while the dialog is open. It changes nothing and sends nothing.
class AddMatrixNodeDlg : public QDialog
{
    Q_OBJECT
public:
    explicit AddMatrixNodeDlg(QWidget *parent = nullptr);
    ~AddMatrixNodeDlg() override;

    // Shows the matrix's name and lists its outputs; called once, before the dialog runs.
    void setMatrixInfo(MatrixInfo info);

    int matrixId() const { return m_matrixId; }
    QLabel *nameLabel() const { return m_name; }
    QTableWidget *table() const { return m_table; }

public slots:
    // The header's clicks change nothing.
    void onTableWidgetHeadClicked2(int column);

private:
    void setRowOnline(int row, bool online);
    void onUpdateDevState(QVector<DevNetState> &states);

    int m_matrixId = 0;
    std::vector<MatrixOutputInfo> m_outputs;
    QLabel *m_name = nullptr;
    QTableWidget *m_table = nullptr;
};
