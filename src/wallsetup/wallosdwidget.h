#pragma once

#include "db/osdinfo.h"
#include "db/walltable.h"
#include "db/wallnodetable.h"

#include <QColor>
#include <QFrame>
#include <QStringList>
#include <QTimer>

#include <vector>

class QJsonObject;
class ProgressDialog;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QTableWidget;
class QTableWidgetItem;
class QTextEdit;
class QToolButton;
class UploadBatch;

// Waits of the editors; only tests change them.
struct WallOsdTiming
{
    int positionDelayMs = 1000; // from the last upload report to "setosd1info"
};

// The subtitle editor of one wall: keeps the wall's text overlays (dp_wall_osd) and puts
// one of them on the decoders of the cell row it lies in. "应用" renders the row's
// stored item to wall_osd_<id>_<wall>.bmp in the user folder, uploads it to every
// decoder of that row, and one position delay after the last upload report tells them
// where to show it ("setosd1info") and switches the overlay on ("setosd1status").
// The corner-logo editor is the same editor without the scroll controls.
class WallOsdWidget : public QFrame
{
    Q_OBJECT
public:
    explicit WallOsdWidget(QWidget *parent = nullptr);
    ~WallOsdWidget() override;

    // The items a wall may hold: one more is refused, and the list reads no more.
    static constexpr int kMaxItems = 10000;

    void setWallInfo(int wallType, int wallID, QString text);

    // What the editor holds, for its owners and tests.
    int wallType() const { return m_wallType; }
    int wallId() const { return m_wallId; }
    const WallData &wall() const { return m_wall; }
    const std::vector<WallNodeInfo> &cells() const { return m_cells; }
    const std::vector<OSDInfo> &items() const { return m_items; }
    // True from an apply whose upload started until its position and status went out.
    bool isApplying() const;
    // The addresses of the cell row that holds the item (unbound cells as empty ones),
    // in column order; empty when no row holds it.
    QStringList collectRowNodes(const OSDInfo &info) const;
    // The font file of a font number.
    static QString fontFile(int fontId);
    // The file the item's bitmap is written to.
    QString bitmapPath(const OSDInfo &info) const;

    static WallOsdTiming timing();
    static void setTiming(const WallOsdTiming &timing);

signals:
    void signalExit();

public slots:
    int checkOSDInfoValid(OSDInfo &info);
    void onCellItemClicked(QTableWidgetItem *item);
    void onColorBtnClicked1();
    void onColorSelected1(QColor color);
    void onColorBtnClicked();
    void onColorSelected(QColor color);
    void onSpeedChanged(int value);
    void onDelete();
    void onApply();
    void onAdd();
    void onUpdate();
    void onShow();
    void onHide();
    void onClear();
    void onTimerOut();
    void sendFinish(bool ok);

protected:
    // withScroll false: the corner-logo form, without direction and speed.
    WallOsdWidget(bool withScroll, QWidget *parent);
    void paintEvent(QPaintEvent *event) override;

    QToolButton *m_closeBtn = nullptr;
    QGroupBox *m_listGroup = nullptr;
    QGroupBox *m_itemGroup = nullptr;
    QLabel *m_textLabel = nullptr;
    QLineEdit *m_widthEdit = nullptr;
    QLineEdit *m_heightEdit = nullptr;

private:
    void buildForm();
    void loadWall();
    // The wall's items the list shows, in table order, at most as many as may be added.
    void readItems();
    void refreshTable();
    int checkIdInput() const;
    void showIdError(int code);
    OSDInfo itemFromForm() const;
    void saveItem(const OSDInfo &info);
    void renderAndUpload(const OSDInfo &info);
    // path is empty when the file of an earlier apply could not be removed.
    bool uploadBitmap(const OSDInfo &info, const QStringList &targets, const QString &path);
    void showBusy(bool on);
    // Heights of the rows in row order.
    std::vector<int> rowHeights() const;
    // Sends the command to every cell with a valid address.
    void sendToValidCells(const QJsonObject &command) const;
    void setColorButton(QPushButton *button, const QString &text, const QColor &shown);

    const bool m_withScroll;
    int m_wallType = -1;
    int m_wallId = -1;
    QString m_ipText;
    WallData m_wall{};
    std::vector<WallNodeInfo> m_cells;
    std::vector<OSDInfo> m_items;
    OSDInfo m_pending{};
    QTimer m_timer;
    UploadBatch *m_batch = nullptr;
    ProgressDialog *m_busy = nullptr;

    QTableWidget *m_table = nullptr;
    QPushButton *m_delBtn = nullptr;
    QPushButton *m_applyBtn = nullptr;
    QPushButton *m_hideBtn = nullptr;
    QLineEdit *m_idEdit = nullptr;
    QTextEdit *m_textEdit = nullptr;
    QLineEdit *m_xEdit = nullptr;
    QLineEdit *m_yEdit = nullptr;
    QComboBox *m_fontBox = nullptr;
    QLineEdit *m_fontEdit = nullptr;
    QPushButton *m_colorBtn = nullptr;
    QPushButton *m_bgColorBtn = nullptr;
    QCheckBox *m_opacityBox = nullptr;
    QComboBox *m_directionBox = nullptr;
    QLabel *m_speedLabel = nullptr;
    QSlider *m_speedSlider = nullptr;
    QPushButton *m_addBtn = nullptr;
    QPushButton *m_updateBtn = nullptr;
    QPushButton *m_clearBtn = nullptr;
    QPushButton *m_showBtn = nullptr;
};

// The corner-logo editor: the subtitle editor without scrolling. Items it stores have
// direction and speed 0; an item stored with a speed by the subtitle editor still
// scrolls when applied from here.
class WallTableLogoWidget : public WallOsdWidget
{
    Q_OBJECT
public:
    explicit WallTableLogoWidget(QWidget *parent = nullptr);
};
