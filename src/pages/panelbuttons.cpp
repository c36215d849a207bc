/*
 * Turns clicks on panel buttons into signals, some carrying values stored in the button, and turns
 * state reported from outside into the button's look. A click may run the button's own slot, while
 * slots such as onWallChange and onGetModeData take a number and derive visibility, selection or
 * status from it. No slot here asks for the current state, so a button keeps its look until a
 * report arrives. Fields such as a mode, a row or a grid layout must be filled in before the first
 * click or report, because the slots read them at that moment.
 */
#include "pages/panelbuttons.h"

#include <QDebug>

// Buttons whose click runs an own slot connect it in the constructor and drop it in the
// destructor, before the base goes, so no click reaches a half-destroyed object.

HomeButton::HomeButton(QWidget *parent)
    : MyQButton(parent)
{
    // clicked() carries a checked flag; the slot takes no parameter, so Qt drops it. Qt runs
    // directly connected slots in connection order, so this one comes before any slot that is
    // connected to the finished button.
    connect(this, &QAbstractButton::clicked, this, &HomeButton::onClicked);
}

HomeButton::~HomeButton()
{
    // Naming sender, signal, receiver and slot removes just this connection. Other receivers of
    // clicked() stay connected until the QObject base is destroyed.
    disconnect(this, &QAbstractButton::clicked, this, &HomeButton::onClicked);
}

void HomeButton::onClicked()
{
    emit signalBackHome();
}

OpenUrlButton::OpenUrlButton(QWidget *parent)
    : MyQButton(parent)
{
}

OpenProcessButton::OpenProcessButton(QWidget *parent)
    : MyQButton(parent)
{
}

CleanButton::CleanButton(QWidget *parent)
    : MyQButton(parent)
{
    connect(this, &QAbstractButton::clicked, this, &CleanButton::onClicked);
}

CleanButton::~CleanButton()
{
    disconnect(this, &QAbstractButton::clicked, this, &CleanButton::onClicked);
}

void CleanButton::onClicked()
{
    emit CloseAllWindow();
}

ToTopButton::ToTopButton(QWidget *parent)
    : MyQButton(parent)
{
}

OSDButton::OSDButton(QWidget *parent)
    : MyQButton(parent)
{
}

BackgroundImageButton::BackgroundImageButton(QWidget *parent)
    : MyQButton(parent)
{
}

SceneSaveButton::SceneSaveButton(QWidget *parent)
    : MyQButton(parent)
{
    connect(this, &QAbstractButton::clicked, this, &SceneSaveButton::onClicked);
}

SceneSaveButton::~SceneSaveButton()
{
    disconnect(this, &QAbstractButton::clicked, this, &SceneSaveButton::onClicked);
}

void SceneSaveButton::onClicked()
{
    qDebug().noquote() << "SceneSaveButton::onClicked()";
}

PlanSaveButton::PlanSaveButton(QWidget *parent)
    : MyQButton(parent)
{
    connect(this, &QAbstractButton::clicked, this, &PlanSaveButton::onClicked);
}

PlanSaveButton::~PlanSaveButton()
{
    disconnect(this, &QAbstractButton::clicked, this, &PlanSaveButton::onClicked);
}

void PlanSaveButton::onClicked()
{
    qDebug().noquote() << "PlanSaveButton::onClicked()";
}

PlanStopButton::PlanStopButton(QWidget *parent)
    : MyQButton(parent)
{
    connect(this, &QAbstractButton::clicked, this, &PlanStopButton::onClicked);
}

PlanStopButton::~PlanStopButton()
{
    disconnect(this, &QAbstractButton::clicked, this, &PlanStopButton::onClicked);
}

void PlanStopButton::onClicked()
{
    qDebug().noquote() << "PlanStopButton::onClicked()";
}

CallPreLayoutButton::CallPreLayoutButton(QWidget *parent)
    : MyQButton(parent)
{
}

void CallPreLayoutButton::onWallChange(int wallType, int)
{
    // wallType 0 means a matrix and any other value a wall, so 2 shows the button and 0 hides it.
    // The wall id stays unnamed because the kind alone decides.
    setVisible(wallType != 0);
}

PreLayoutModeButton::PreLayoutModeButton(QWidget *parent)
    : MyQButton(parent)
{
    // The page's selection group decides the look, not the mouse.
    setPressEnable(0);
}

void PreLayoutModeButton::onGetModeData(int reported)
{
    // onSelect gets true on the button whose own mode was reported and false on the others, so
    // sending one report to a whole group updates all of it. The parameter must not take the
    // header's name, mode: it would hide the member and make the comparison true every time.
    onSelect(reported == mode);
}

void PreLayoutModeButton::onModeChange(int group, int reported)
{
    // Buttons of different groups may carry the same mode number. Without this test a change in
    // one group would also select or clear buttons of another.
    if (group == groupId())
        onSelect(reported == mode);
}

void PreLayoutModeButton::onWallChange(int wallType, int)
{
    setVisible(wallType != 0);
}

PageButton::PageButton(QWidget *parent)
    : MyQButton(parent)
{
    connect(this, &QAbstractButton::clicked, this, &PageButton::onClicked);
}

PageButton::~PageButton()
{
    disconnect(this, &QAbstractButton::clicked, this, &PageButton::onClicked);
}

void PageButton::onClicked()
{
}

GridSettingButton::GridSettingButton(QWidget *parent)
    : MyQButton(parent)
{
    connect(this, &QAbstractButton::clicked, this, &GridSettingButton::onClicked);
}

GridSettingButton::~GridSettingButton()
{
    disconnect(this, &QAbstractButton::clicked, this, &GridSettingButton::onClicked);
}

void GridSettingButton::setGridData(const GridSettingData &data, const QVector<QRect> &rects)
{
    // Both values are kept as the button's own, so later changes to the caller's data do not show
    // here. Visibility is not worked out again until the next onWallChange, which reads the
    // walltype stored here.
    gridSettingData = data;
    vecRect = rects;
}

void GridSettingButton::onClicked()
{
    // The signal takes both vectors by non-const reference. A directly connected slot that writes
    // to them changes this button's members, and with them what the next click sends.
    emit signalGridModeSetting(gridSettingData, vecRect, vecMark);
}

void GridSettingButton::onWallChange(int wallType, int)
{
    // A layout made for walls (1) or for matrices (2) hides on the other kind; 0 fits both.
    const bool hidden = (wallType != 0 && gridSettingData.walltype == 1)
        || (wallType == 0 && gridSettingData.walltype == 2);
    setVisible(!hidden);
}

AllGridSettingButton::AllGridSettingButton(QWidget *parent)
    : MyQButton(parent)
{
}

ShowNumButton::ShowNumButton(QWidget *parent)
    : MyQButton(parent)
{
    connect(this, &QAbstractButton::clicked, this, &ShowNumButton::onClicked);
}

ShowNumButton::~ShowNumButton()
{
    disconnect(this, &QAbstractButton::clicked, this, &ShowNumButton::onClicked);
}

void ShowNumButton::onClicked()
{
    // Read at the click, so values written after construction are the ones sent; until then both
    // are 0.
    emit signalSetMartix(row, col);
}

void ShowNumButton::onWallChange(int wallType, int)
{
    setVisible(wallType == 0);
}

PageTurnWidgetButton::PageTurnWidgetButton(QWidget *parent)
    : MyQButton(parent)
{
    connect(this, &QAbstractButton::clicked, this, &PageTurnWidgetButton::onClicked);
}

PageTurnWidgetButton::~PageTurnWidgetButton()
{
    disconnect(this, &QAbstractButton::clicked, this, &PageTurnWidgetButton::onClicked);
}

void PageTurnWidgetButton::onClicked()
{
    emit signalPageTurn(index);
}

DirectionButton::DirectionButton(QWidget *parent)
    : MyQButton(parent)
{
    connect(this, &QAbstractButton::clicked, this, &DirectionButton::onClicked);
}

// Also runs for a MatrixPageButton, after its derived part is gone, so that class needs no
// destructor of its own.
DirectionButton::~DirectionButton()
{
    disconnect(this, &QAbstractButton::clicked, this, &DirectionButton::onClicked);
}

void DirectionButton::onClicked()
{
    emit signalSetDirection(direction);
}

// The click handling comes with DirectionButton, whose constructor makes the connection.
// Connecting onClicked again here would emit signalSetDirection twice for each click.
MatrixPageButton::MatrixPageButton(QWidget *parent)
    : DirectionButton(parent)
{
}

void MatrixPageButton::onWallChange(int wallType, int)
{
    setVisible(wallType == 0);
}

CleanAllMatrixButton::CleanAllMatrixButton(QWidget *parent)
    : MyQButton(parent)
{
    connect(this, &QAbstractButton::clicked, this, &CleanAllMatrixButton::onClicked);
}

CleanAllMatrixButton::~CleanAllMatrixButton()
{
    disconnect(this, &QAbstractButton::clicked, this, &CleanAllMatrixButton::onClicked);
}

void CleanAllMatrixButton::onClicked()
{
    emit CloseAllWindow();
}

AllFullButton::AllFullButton(QWidget *parent)
    : MyQButton(parent)
{
    connect(this, &QAbstractButton::clicked, this, &AllFullButton::onClicked);
}

AllFullButton::~AllFullButton()
{
    disconnect(this, &QAbstractButton::clicked, this, &AllFullButton::onClicked);
}

void AllFullButton::onClicked()
{
    emit signalOpenFullScreen();
}

PtzButton::PtzButton(QWidget *parent)
    : MyQButton(parent)
{
}

FilePageTurnButton::FilePageTurnButton(QWidget *parent)
    : MyQButton(parent)
{
}

VideoButton::VideoButton(QWidget *parent)
    : MyStatusButton(parent)
{
}

void VideoButton::slotOnSwitchData(int value)
{
    // Reduces the value to the two statuses used here: 5 and -1 both give 1, and 0 gives 0.
    setStatus(value != 0 ? 1 : 0);
}

KvmButton::KvmButton(QWidget *parent)
    : MyQButton(parent)
{
    connect(this, &QAbstractButton::clicked, this, &KvmButton::onClicked);
}

KvmButton::~KvmButton()
{
    disconnect(this, &QAbstractButton::clicked, this, &KvmButton::onClicked);
}

void KvmButton::onClicked()
{
    qDebug().noquote() << "KvmButton::onClicked()";
}

FeatureButton::FeatureButton(QWidget *parent)
    : MyQButton(parent)
{
}

WallAudioSwitchButton::WallAudioSwitchButton(QWidget *parent)
    : MySwitchButton(parent)
{
}

void WallAudioSwitchButton::slotOnGetAudioSwitchData(int value)
{
    setChecked(value != 0);
}

WallAudioButton::WallAudioButton(QWidget *parent)
    : MyStatusButton(parent)
{
}

void WallAudioButton::slotOnGetAudioSwitchData(int value)
{
    setStatus(value != 0 ? 1 : 0);
}

WallAudioModeButton::WallAudioModeButton(QWidget *parent)
    : MyQButton(parent)
{
    // The page's selection group decides the look, not the mouse.
    setPressEnable(0);
}

void WallAudioModeButton::onGetAudioModeData(int audio_mode)
{
    // Unlike SourceModeButton, there is no group to compare: with audioMode 2, a report of 2
    // selects the button and any other value clears it.
    onSelect(audio_mode == audioMode);
}

SourceModeButton::SourceModeButton(QWidget *parent)
    : MyQButton(parent)
{
    // The page's selection group decides the look, not the mouse.
    setPressEnable(0);
}

void SourceModeButton::onGetSourceModeData(int mode)
{
    onSelect(mode == sourceMode);
}

void SourceModeButton::onSourceModeChange(int group, int mode)
{
    // With groupId() 3 and sourceMode 1, a change of (3, 1) selects, (3, 2) clears and (4, 1)
    // leaves the look alone.
    if (group == groupId())
        onSelect(mode == sourceMode);
}

WallAudioMuteButton::WallAudioMuteButton(QWidget *parent)
    : MyStatusButton(parent)
{
}

void WallAudioMuteButton::slotOnGetAudioMuteData(int value)
{
    // The test is the reverse of WallAudioButton's, because this value reports muting: 1 gives
    // status 0 here but status 1 there.
    setStatus(value == 0 ? 1 : 0);
}
