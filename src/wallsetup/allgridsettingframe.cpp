/*
 * Lays a panel of split-mode choices over its parent and turns a click into a GridSettingData
 * record with its cell rectangles. setupUi makes one button per entry of splitModePresets, and the
 * constructor then attaches a record to the button at the same index, so both must walk the table
 * in the same order. A preset click reads the record back from the clicked button, while the free
 * form builds one from its two fields. Both end in signalGridModeSetting. The frame never hides
 * itself: leaving is up to whoever receives signalExit.
 */
#include "wallsetup/allgridsettingframe.h"

#include "wallsetup/wallsetupresources.h"
#include "widgets/closecross.h"
#include "widgets/surfacecolors.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegExpValidator>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstring>

namespace {

// The frame size goes into every record as tw and th. The preset rectangles are written out for
// this size, so a change here must be carried into the table as well.
constexpr int kFrameWidth = 1920;
constexpr int kFrameHeight = 1080;
constexpr int kMinPanelSide = 480;

} // namespace

// Both values are copied, so a button's data does not depend on the temporary record the
// constructor passes in.
void GridInfoComboBoxData::setData(const GridSettingData &record, const QVector<QRect> &rectangles)
{
    data = record;
    rects = rectangles;
}

const QVector<SplitModePreset> &splitModePresets()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The texts are only marked for translation here; setupUi translates them when it makes
    // the buttons. Entries with standard 1 have no rectangles. Those with standard 0 have row and
    // col 1, and their rectangles cover the frame without gaps or overlap: in btn1lx3r the widths
    // 1440 + 480 make 1920 and the three heights of 360 make 1080.
    static const QVector<SplitModePreset> presets = {
        {"btn1x1", QT_TRANSLATE_NOOP("AllGridSettingFrame", "全屏"), 1, 1, 1, {}},
        {"btn1x2", QT_TRANSLATE_NOOP("AllGridSettingFrame", "1x2"), 1, 1, 2, {}},
        {"btn2x1", QT_TRANSLATE_NOOP("AllGridSettingFrame", "2x1"), 1, 2, 1, {}},
        {"btn2x2", QT_TRANSLATE_NOOP("AllGridSettingFrame", "2x2"), 1, 2, 2, {}},
        {"btn3x3", QT_TRANSLATE_NOOP("AllGridSettingFrame", "3x3"), 1, 3, 3, {}},
        {"btn2x4", QT_TRANSLATE_NOOP("AllGridSettingFrame", "2x4"), 1, 2, 4, {}},
        {"btn4x4", QT_TRANSLATE_NOOP("AllGridSettingFrame", "4x4"), 1, 4, 4, {}},
        {"btn4x2", QT_TRANSLATE_NOOP("AllGridSettingFrame", "4x2"), 1, 4, 2, {}},
        {"btn2x7", QT_TRANSLATE_NOOP("AllGridSettingFrame", "2x7"), 1, 2, 7, {}},
        {"btn3x5", QT_TRANSLATE_NOOP("AllGridSettingFrame", "3x5"), 1, 3, 5, {}},
        {"btn4x6", QT_TRANSLATE_NOOP("AllGridSettingFrame", "4x6"), 1, 4, 6, {}},
        {"btn8x8", QT_TRANSLATE_NOOP("AllGridSettingFrame", "8x8"), 1, 8, 8, {}},
        {"btn1lx2r", QT_TRANSLATE_NOOP("AllGridSettingFrame", "左1大右2小"), 0, 1, 1,
         {QRect(0, 0, 960, 1080), QRect(960, 0, 960, 540), QRect(960, 540, 960, 540)}},
        {"btn2lx1r", QT_TRANSLATE_NOOP("AllGridSettingFrame", "左2小右1大"), 0, 1, 1,
         {QRect(0, 0, 960, 540), QRect(0, 540, 960, 540), QRect(960, 0, 960, 1080)}},
        {"btn1tx2b", QT_TRANSLATE_NOOP("AllGridSettingFrame", "上1大下2小"), 0, 1, 1,
         {QRect(0, 0, 1920, 540), QRect(0, 540, 960, 540), QRect(960, 540, 960, 540)}},
        {"btn2tx1b", QT_TRANSLATE_NOOP("AllGridSettingFrame", "上2小下1大"), 0, 1, 1,
         {QRect(0, 0, 960, 540), QRect(960, 0, 960, 540), QRect(0, 540, 1920, 540)}},
        {"btn1lx3r", QT_TRANSLATE_NOOP("AllGridSettingFrame", "左1大右3小"), 0, 1, 1,
         {QRect(0, 0, 1440, 1080), QRect(1440, 0, 480, 360), QRect(1440, 360, 480, 360),
          QRect(1440, 720, 480, 360)}},
        {"btn3lx1r", QT_TRANSLATE_NOOP("AllGridSettingFrame", "左3小右1大"), 0, 1, 1,
         {QRect(0, 0, 480, 360), QRect(0, 360, 480, 360), QRect(0, 720, 480, 360), QRect(480, 0, 1440, 1080)}},
        {"btn1tx3b", QT_TRANSLATE_NOOP("AllGridSettingFrame", "上1大下3小"), 0, 1, 1,
         {QRect(0, 0, 1920, 720), QRect(0, 720, 640, 360), QRect(640, 720, 640, 360),
          QRect(1280, 720, 640, 360)}},
        {"btn3rx1b", QT_TRANSLATE_NOOP("AllGridSettingFrame", "下1大上3小"), 0, 1, 1,
         {QRect(0, 0, 640, 360), QRect(640, 0, 640, 360), QRect(1280, 0, 640, 360), QRect(0, 360, 1920, 720)}},
    };
    return presets;
}

GridSettingData splitModeRecord(int standard, int row, int col)
{
    GridSettingData record;
    // Clears every byte, so a field that is not set below is zero. This requires GridSettingData
    // to remain plain data without members that have constructors.
    std::memset(&record, 0, sizeof record);
    record.standard = standard;
    record.mode = 0;
    record.row = row;
    record.col = col;
    record.tw = kFrameWidth;
    record.th = kFrameHeight;
    record.walltype = 0;
    record.sort = 0;
    return record;
}

// A 1920 x 1080 frame gives a panel of 1152 x 864 at (384, 108). The multiplication comes before
// the division, as 3 / 5 alone would be 0 in integers. Each side is judged by itself: the full
// width is taken below 800 and the full height below 600. A 752 x 521 frame has shares of 451 and
// 416, so the panel fills it.
QRect splitPanelRect(const QSize &frame)
{
    int w = frame.width() * 3 / 5;
    if (w < kMinPanelSide)
        w = frame.width();
    int h = frame.height() * 4 / 5;
    if (h < kMinPanelSide)
        h = frame.height();
    return QRect((frame.width() - w) / 2, (frame.height() - h) / 2, w, h);
}

AllGridSettingFrame::AllGridSettingFrame(QWidget *parent) : QFrame(parent)
{
    initWallSetupResources();
    // Must run before the code below, which uses the buttons and fields it creates.
    setupUi();
    // A child overlay of the page, not a window of its own: the page's pop-ups stay
    // inside it. Nothing is painted around the panel, so the page shows through.
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::StrongFocus);
    setFocus(Qt::OtherFocusReason);

    const QVector<SplitModePreset> &presets = splitModePresets();
    for (int i = 0; i < presets.size(); ++i) {
        // The button takes ownership: QObject deletes its user data when it is destroyed.
        auto *data = new GridInfoComboBoxData;
        data->setData(splitModeRecord(presets[i].standard, presets[i].row, presets[i].col), presets[i].rects);
        QT_WARNING_PUSH
        QT_WARNING_DISABLE_DEPRECATED
        m_presets[i]->setUserData(kUserDataId, data);
        QT_WARNING_POP
        connect(m_presets[i], &QPushButton::clicked, this, &AllGridSettingFrame::onSubmitClicked,
                Qt::QueuedConnection);
    }
    // Accepts 1 to 999 without a leading zero: "12" passes, "07" and "1000" do not. Both fields
    // share the one validator, which the frame owns.
    auto *validator = new QRegExpValidator(QRegExp(QStringLiteral("^([1-9]{1}[0-9]{0,2})$")), this);
    rowLineEdit->setValidator(validator);
    colLineEdit->setValidator(validator);
    connect(setGridButton, &QPushButton::clicked, this, &AllGridSettingFrame::onSetUserGrid, Qt::QueuedConnection);
    connect(btnExit, &QToolButton::clicked, this, &AllGridSettingFrame::signalExit);
}

void AllGridSettingFrame::setupUi()
{
    setObjectName(QStringLiteral("AllGridSettingFrame"));
    setWindowTitle(QStringLiteral("Frame"));
    resize(752, 521);

    PopWidget = new QFrame(this);
    PopWidget->setObjectName(QStringLiteral("PopWidget"));
    // Only a starting position; resizeEvent replaces it with splitPanelRect.
    PopWidget->setGeometry(80, 20, 591, 461);
    // The frame paints nothing, so the panel has to fill its own background from the palette set
    // below.
    PopWidget->setAutoFillBackground(true);
    QPalette palette = PopWidget->palette();
    palette.setColor(QPalette::Window, kDarkPanelColor);
    palette.setColor(QPalette::WindowText, Qt::white);
    PopWidget->setPalette(palette);

    auto *outer = new QVBoxLayout(PopWidget);
    auto *titleRow = new QHBoxLayout;
    auto *title = new QLabel(tr("所有布局分割模式"), PopWidget);
    title->setObjectName(QStringLiteral("titleLabel"));
    titleRow->addWidget(title);
    titleRow->addStretch(1);
    btnExit = new QToolButton(PopWidget);
    btnExit->setObjectName(QStringLiteral("btnExit"));
    btnExit->setFixedSize(28, 28);
    setCloseCross(btnExit, kDarkPanelColor);
    titleRow->addWidget(btnExit);
    outer->addLayout(titleRow);

    auto *grid = new QGridLayout;
    grid->setSpacing(20);
    const QVector<SplitModePreset> &presets = splitModePresets();
    for (int i = 0; i < presets.size(); ++i) {
        // The text comes from the table at run time, so the context is passed explicitly and must
        // match the one in QT_TRANSLATE_NOOP.
        auto *button = new QPushButton(QCoreApplication::translate("AllGridSettingFrame", presets[i].text), PopWidget);
        button->setObjectName(QString::fromLatin1(presets[i].objectName));
        button->setMinimumSize(100, 36);
        button->setMaximumWidth(180);
        // Four buttons to a row: index 13 lands in row 3, column 1, both counted from 0.
        grid->addWidget(button, i / 4, i % 4);
        m_presets << button;
    }
    outer->addLayout(grid);

    auto *freeRow = new QHBoxLayout;
    freeRow->addWidget(new QLabel(tr("行"), PopWidget));
    rowLineEdit = new QLineEdit(PopWidget);
    rowLineEdit->setObjectName(QStringLiteral("rowLineEdit"));
    freeRow->addWidget(rowLineEdit);
    freeRow->addWidget(new QLabel(tr("列"), PopWidget));
    colLineEdit = new QLineEdit(PopWidget);
    colLineEdit->setObjectName(QStringLiteral("colLineEdit"));
    freeRow->addWidget(colLineEdit);
    outer->addLayout(freeRow);

    setGridButton = new QPushButton(tr("设置"), PopWidget);
    setGridButton->setObjectName(QStringLiteral("setGridButton"));
    setGridButton->setMinimumSize(100, 36);
    outer->addWidget(setGridButton, 0, Qt::AlignHCenter);
}

// Returns null for a null object or one without data under kUserDataId. The cast is unchecked, so
// nothing but a GridInfoComboBoxData may be stored under that id.
const GridInfoComboBoxData *AllGridSettingFrame::presetData(const QObject *button)
{
    if (!button)
        return nullptr;
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    return static_cast<const GridInfoComboBoxData *>(button->userData(kUserDataId));
    QT_WARNING_POP
}

void AllGridSettingFrame::onSubmitClicked()
{
    // sender() also works for a queued call, but is null when the slot is called directly; the
    // slot then does nothing.
    const GridInfoComboBoxData *data = presetData(sender());
    if (!data)
        return;
    // The signal takes its vectors by non-const reference, so receivers get local copies and
    // cannot alter what the button stores. The references are valid only while the emit runs.
    GridSettingData record = data->data;
    QVector<QRect> rects = data->rects;
    QVector<MarkInfo> marks;
    emit signalGridModeSetting(record, rects, marks);
}

void AllGridSettingFrame::onSetUserGrid()
{
    // An empty field would make a grid without rows or columns, which no view can show.
    if (!rowLineEdit->hasAcceptableInput() || !colLineEdit->hasAcceptableInput())
        return;
    // The validator has already limited the text to one to three digits, so the conversion cannot
    // fail or overflow.
    const int row = rowLineEdit->text().toInt(nullptr, 10);
    const int col = colLineEdit->text().toInt(nullptr, 10);
    // Standard 1 describes the grid by row and col alone, so the rectangles stay empty. Entering 3
    // and 5 sends the same record as the 3x5 preset.
    GridSettingData record = splitModeRecord(1, row, col);
    QVector<QRect> rects;
    QVector<MarkInfo> marks;
    emit signalGridModeSetting(record, rects, marks);
}

// Presses that the panel's children ignore also travel up to the frame, so the position has to be
// tested here. Both it and the panel's geometry are in the frame's coordinates.
void AllGridSettingFrame::mousePressEvent(QMouseEvent *event)
{
    // Edges count as inside.
    if (!PopWidget->geometry().contains(event->pos()))
        emit signalExit();
}

// Replaces QFrame's painting with nothing; the panel is a child and still paints itself.
void AllGridSettingFrame::paintEvent(QPaintEvent *) {}

void AllGridSettingFrame::resizeEvent(QResizeEvent *event)
{
    // No layout manages the panel, so its place is worked out again on each resize. size() is
    // already the new size here.
    PopWidget->setGeometry(splitPanelRect(size()));
    QFrame::resizeEvent(event);
}
