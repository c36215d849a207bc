#pragma once

#include "db/viewread.h"
#include "db/walltable.h"

#include <QMetaType>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <vector>

class MaskWidget;
class QLabel;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;

// What a row of the wall list refers to; carried by its id item and its buttons.
struct WallInfoUserData
{
    int wallId = 0;
    int wallType = 1; // 1 a wall
    int index = 0;    // position of the wall in the page's list
};
Q_DECLARE_METATYPE(WallInfoUserData)

// The wall list of the settings window: walls are created (then bound), renamed, bound
// and deleted here. Deleting returns the wall's decoders to the default matrix, the
// matrix 0 that holds every decoder bound to no wall.
class OutputWidget : public QWidget
{
    Q_OBJECT
public:
    explicit OutputWidget(QWidget *parent = nullptr);
    ~OutputWidget() override;

    // Property of the row buttons holding their WallInfoUserData.
    static constexpr const char *kWallInfoProperty = "wallInfo";
    static constexpr int kRowHeight = 48;

    // Lists the stored walls once the database thread has read them.
    void loadWalls();
    bool reading() const { return m_read.reading(); }
    const std::vector<WallData> &walls() const { return m_walls; }
    QTableWidget *table() const { return m_table; }

    // The delete cascade: "deletewall" to the wall's cell and audio-node addresses, the
    // wall's rows go, and its cell decoders return to the default matrix.
    static void deleteWall(int wallType, int wallId);
    // Creates the default matrix when missing; a decoder known to dp_output_id then
    // becomes one of its outputs with its own output resolution.
    static void addNodeToDefaultMatrix(const QString &ip);
    // Moves the decoder to matrix matrixId alone and sends it the matrix set-up.
    static void addNodeToMatrix(const QString &ip, int nodeId, int width, int height, int hz, int matrixId,
                                int audioMode, int protocol);
    // The two halves of it: the table rows (any thread, the database worker's too), and
    // the set-up sent to the decoder (the GUI thread).
    static void storeNodeInMatrix(const QString &ip, int nodeId, int matrixId, int audioMode, int protocol);
    static void sendMatrixSetup(const QString &ip, int width, int height, int hz, int protocol);
    static void sendVoAttr(const QString &ip, int width, int height, int hz, int chn);

signals:
    // Declared for the settings window; the page emits neither.
    void signalNodeChange();
    void signalRename(int wallId, int unused, QString name);

public slots:
    void onGenWallBtnClicked();
    // "管理矩阵": the matrix management dialog; a change there renews the database version
    // and has the pages reload their walls and matrices.
    void onGenMatrixWallBtnClicked();
    void onEditWall();
    void onBindOneWall();
    void onDeleteOneWall();
    void onRename(int wallId, int unused, QString name);
    void onItemClicked(QTableWidgetItem *item);

private:
    void buildForm();
    void setupTable();
    void addRow(const WallData &wall, int index);
    // The sender's WallInfoUserData; false when it carries none.
    bool senderInfo(WallInfoUserData *info) const;
    const WallData *findWall(int wallId) const;
    int findRow(int wallType, int wallId) const;
    void showMask(bool show);
    // Sizes the dialog to 80 % of the screen and places it at 10 %.
    static void placeDialog(QWidget *dialog);
    void runBindDialog(const WallData &wall);
    void storeName(int wallId, const QString &name);

    QPushButton *m_wallButton = nullptr;
    QPushButton *m_matrixButton = nullptr;
    QLabel *m_title = nullptr;
    QTableWidget *m_table = nullptr;
    QPointer<MaskWidget> m_mask;
    std::vector<WallData> m_walls;
    ViewRead m_read{this};
};
