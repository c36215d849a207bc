#pragma once

#include "db/matrixoutputtable.h"

#include <QDialog>
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class MatrixNodeVirScreen;
class ProgressDialog;
class QGridLayout;
class QPushButton;
class QTableWidget;
class QTimer;
class UdpSearchThread;
class UploadBatch;

// The copy of an output's record that one table row keeps for the dialog's life.
class MatrixOutputUserData : public QObjectUserData
{
public:
    explicit MatrixOutputUserData(const MatrixOutputInfo &output) : output(output) {}
    MatrixOutputInfo output;
};

// "底图设置" for one matrix: lists its outputs that take background pictures with their
// online state, puts the picked ones into a grid of thumbnails, imports one picture and
// gives every picked output that whole picture scaled to its resolution (uploaded over
// TCP), or clears their backgrounds.
class MatrixBackgroundDlg : public QDialog
{
    Q_OBJECT
public:
    // Item data of a row's first cell.
    enum Role {
        RoleUserData = 256, // MatrixOutputUserData *, as void *
        RoleId = 257,
        RoleIp = 258,
        RoleWidth = 259,
        RoleHeight = 260,
        RoleOnline = 261,
        RoleHz = 262,
    };

    explicit MatrixBackgroundDlg(int matrixId, QWidget *parent = nullptr);
    // Stops the uploads still running and the busy indicator.
    ~MatrixBackgroundDlg() override;

    int matrixId() const { return m_matrixId; }
    QTableWidget *table() const { return m_table; }
    QWidget *previewArea() const { return m_preview; }
    QList<MatrixNodeVirScreen *> thumbnails() const { return m_thumbs; }
    const QList<MatrixOutputInfo> &pickedOutputs() const { return m_picked; }
    int gridRows() const { return m_rows; }
    int gridColumns() const { return m_cols; }
    QImage picture() const { return m_picture; }
    QTimer *checkTimer() const { return m_timer; }
    ProgressDialog *loadingDialog() const { return m_loading; }
    UploadBatch *uploads() const { return m_uploads; }

public slots:
    void onTableWidgetHeadClicked1(int column);
    void onAddBtnClicked();
    void onImportBtnClicked();
    void onApplyBtnClicked();
    void onClearBtnClicked();
    // An upload worker reported (counted already by the batch).
    void sendFinish(bool success);
    void onTimeOut();
    void onSignalGetNode(QString ip, QString mac, int devType, int devModel);
    void onSearchFinish();

private:
    void buildForm();
    void loadOutputTable();
    void layoutThumbnails();
    void stopUploads();
    void setRowOnline(int row, bool online);
    void showMessage(const QString &text);

    int m_matrixId;
    QString m_bkDir;
    std::vector<MatrixOutputInfo> m_outputs;
    std::vector<std::unique_ptr<MatrixOutputUserData>> m_rowData;
    QList<MatrixOutputInfo> m_picked;
    QList<MatrixNodeVirScreen *> m_thumbs;
    int m_rows = 0;
    int m_cols = 0;
    QImage m_picture;
    QStringList m_addresses;
    QStringList m_answered;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    bool m_checkAll = false;
    bool m_awaitingUploads = false;

    QTableWidget *m_table = nullptr;
    QWidget *m_preview = nullptr;
    QGridLayout *m_grid = nullptr;
    QPushButton *m_addBtn = nullptr;
    QPushButton *m_importBtn = nullptr;
    QPushButton *m_applyBtn = nullptr;
    QPushButton *m_clearBtn = nullptr;
    UploadBatch *m_uploads = nullptr;
    ProgressDialog *m_loading = nullptr;
    QTimer *m_timer = nullptr;
    UdpSearchThread *m_search = nullptr;
};
