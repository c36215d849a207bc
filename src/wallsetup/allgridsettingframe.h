#pragma once

#include "db/gridsettingdata.h"

#include <QFrame>
#include <QObject>
#include <QRect>
#include <QSize>
#include <QVector>

class QLineEdit;
class QPushButton;
class QToolButton;

// The split-mode record and its cell rectangles that a preset button carries.
class GridInfoComboBoxData : public QObjectUserData
{
public:
    void setData(const GridSettingData &data, const QVector<QRect> &rects);

    GridSettingData data{};
    QVector<QRect> rects;
};

// One preset of the split-mode pop-up, as it appears on its button.
struct SplitModePreset
{
    const char *objectName;
    const char *text; // source text, translated in the context "AllGridSettingFrame"
    int standard;     // 1: a plain grid of row x col; 0: given by its rectangles
    int row;
    int col;
    QVector<QRect> rects; // in the 1920 x 1080 frame
};

// The twenty presets in form order, five rows of four.
const QVector<SplitModePreset> &splitModePresets();

// The record a split mode is sent with: everything zero but these and the 1920 x 1080 frame.
GridSettingData splitModeRecord(int standard, int row, int col);

// The panel's rectangle in a pop-up of that size: three fifths of the width and four
// fifths of the height, each side taken whole where its share falls below 480; centred.
QRect splitPanelRect(const QSize &frame);

// The pop-up in which the operator picks a split mode for the current wall or matrix
// output: twenty presets and a free grid of rows by columns. A choice emits
// signalGridModeSetting and leaves the pop-up open; a press outside its panel or the
// close button emits signalExit. A child of the page, transparent around the panel.
class AllGridSettingFrame : public QFrame
{
    Q_OBJECT
public:
    // The user-data id under which each preset button holds its GridInfoComboBoxData.
    static constexpr uint kUserDataId = 256;

    explicit AllGridSettingFrame(QWidget *parent = nullptr);

    QWidget *panel() const { return PopWidget; }
    const QVector<QPushButton *> &presetButtons() const { return m_presets; }
    static const GridInfoComboBoxData *presetData(const QObject *button);

signals:
    // The operator picked or entered a split mode.
    void signalGridModeSetting(GridSettingData gridSettingData, QVector<QRect> &vecRect, QVector<MarkInfo> &vecMark);
    void signalExit();

private slots:
    void onSubmitClicked();
    void onSetUserGrid();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void setupUi();

    QFrame *PopWidget = nullptr;
    QToolButton *btnExit = nullptr;
    QVector<QPushButton *> m_presets;
    QLineEdit *rowLineEdit = nullptr;
    QLineEdit *colLineEdit = nullptr;
    QPushButton *setGridButton = nullptr;
};
