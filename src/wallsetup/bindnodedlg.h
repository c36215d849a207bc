#pragma once

#include "db/matrixoutputtable.h"

#include <QDialog>
#include <QRect>
#include <QString>
#include <QStringList>

#include <vector>

class MyDragListWidget;
class QLabel;
class QPushButton;
class QTimer;
class UdpSearchThread;
class VirWall1;

// Waits of the binding dialog; only tests change them.
struct BindNodeTiming
{
    int searchPeriodMs = 3000; // between two unicast searches of the free decoders
};

// The dialog that binds decoders to the cells of a wall. On the left the free decoders
// of the wall's board type (those of the default matrix), marked online or offline by a
// unicast search every few seconds; on the right the wall's grid. A decoder dragged onto
// a cell is bound there by the grid; a cell's close button or "清除" frees decoders, and
// they come back to the list.
class BindNodeDlg : public QDialog
{
    Q_OBJECT
public:
    explicit BindNodeDlg(QWidget *parent = nullptr, const BindNodeTiming &timing = BindNodeTiming());
    ~BindNodeDlg() override;

    // Lists the free decoders of board nodeType and starts searching for them; call
    // before setGrid.
    void setWall(int wallId, int nodeType);
    void setGrid(int rows, int cols, int unitWidth, int unitHeight);

    // {"cmd":"select","flag":flag} to port 6004 of ip, as any node command.
    static void sendSelect(const QString &ip, int flag);

    int wallId() const { return m_wallId; }
    int nodeType() const { return m_nodeType; }
    int rows() const { return m_rows; }
    int cols() const { return m_cols; }
    int unitWidth() const { return m_unitWidth; }
    int unitHeight() const { return m_unitHeight; }
    VirWall1 *frame() const { return m_frame; }
    MyDragListWidget *listWidget() const { return m_list; }
    QLabel *dragLabel() const { return m_dragLabel; }
    // The addresses searched every cycle: those listed when the dialog opened.
    QStringList searchList() const { return m_searchList; }
    // The addresses that answered since the last cycle began.
    QStringList answered() const { return m_answered; }

signals:
    void signalDataChange();
    void signalSignalDragEnd(QRect rect, QString ip, QString name);

public slots:
    void onStartDarg(QString ip, QString name);
    void onEndDarg(QString ip, QString name);
    void onBindNode(QString ip, QString name);
    void onUnBindNode(QString ip, QString name);
    void onClearAllBind();
    void onSignalGetNode(QString ip, QString mac, int devType, int devModel);
    void onTimeOut();
    void onCancelClicked();

private:
    void markEntry(int index, bool online);

    BindNodeTiming m_timing;
    MyDragListWidget *m_list = nullptr;
    VirWall1 *m_frame = nullptr;
    QPushButton *m_cancelBtn = nullptr;
    QPushButton *m_clearBtn = nullptr;
    QLabel *m_dragLabel = nullptr;
    QTimer *m_timer = nullptr;
    UdpSearchThread *m_search = nullptr;
    std::vector<MatrixOutputInfo> m_outputs; // the default matrix as read when the wall was set
    QStringList m_searchList;
    QStringList m_answered; // since the last cycle
    int m_wallId = -1;
    int m_nodeType = 0;
    int m_rows = 0;
    int m_cols = 0;
    int m_unitWidth = 0;
    int m_unitHeight = 0;
};
