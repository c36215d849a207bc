#pragma once

#include "db/matrixtable.h"

#include <QDialog>

#include <vector>

class QComboBox;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class UDPClient;

// "管理矩阵": every matrix as an icon; creates a matrix under the record rules, deletes
// the selected one (its plan ended, its outputs told, its rows removed), and opens the
// selected matrix's node list and background dialog. The opener reads changed() after
// the dialog closes.
class GenMatrixWallDlg : public QDialog
{
    Q_OBJECT
public:
    // Item data of an icon.
    enum Role { RoleName = 257, RoleId = 258, RoleAudioMode = 259, RoleProtocol = 260 };

    explicit GenMatrixWallDlg(QWidget *parent = nullptr);
    ~GenMatrixWallDlg() override;

    bool changed() const { return m_changed; }
    const std::vector<MatrixInfo> &matrices() const { return m_matrices; }
    QListWidget *listWidget() const { return m_list; }

public slots:
    void onAdd();
    void onDelete();
    void onBind();
    void onSetBackImage();
    void onItemClicked(QListWidgetItem *item);
    void onDataChange();
    void onOK();
    void onCancel();

private:
    void buildForm();
    QListWidgetItem *addMatrixItem(const MatrixInfo &matrix);
    // Stores a new matrix; false when its id is listed already or it could not be stored
    // (the list is then as before).
    bool saveMatrix(MatrixInfo matrix);
    void sendDeleteFrames(int matrixId);
    const MatrixInfo *findMatrix(int id) const;
    void showMessage(const QString &text);

    std::vector<MatrixInfo> m_matrices;
    UDPClient *m_udp = nullptr;
    bool m_changed = false;

    QListWidget *m_list = nullptr;
    QPushButton *m_deleteBtn = nullptr;
    QPushButton *m_addNodeBtn = nullptr;
    QPushButton *m_backgroundBtn = nullptr;
    QPushButton *m_addBtn = nullptr;
    QLineEdit *m_id = nullptr;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_row = nullptr;
    QLineEdit *m_col = nullptr;
    QComboBox *m_audioMode = nullptr;
    QComboBox *m_protocol = nullptr;
};
