/*
 * Stands between the page's buttons and its wall stacks: a button's slot finds out who was clicked
 * through sender(), reads the settings stored on that button and emits a page signal. In the other
 * direction the stacks report node, audio and pre-layout state, which the page stores or passes on
 * to its controls. The stored wall, reporter and pre-layout mode then decide whether later clicks
 * act. Slots that rely on sender() do nothing when called as plain functions.
 */
#include "pages/pagewidget.h"

#include "core/globaldata.h"
#include "core/uidata.h"
#include "pages/controltype.h"
#include "pages/pagelaunch.h"
#include "pages/panelbuttons.h"
#include "wall/mywallstackedwidget.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMessageBox>

// What the page does for its panel buttons: state reported by the wall stacks,
// feature codes, selection groups, and the mode and audio relays.

namespace {

// Control type ids of the buttons that form selection groups.
constexpr int kPreLayoutModeButtonType = 22;
constexpr int kAudioModeButtonType = 41;
constexpr int kSourceModeButtonType = 42;
constexpr int kFeatureButtonType = 57;

// Every group member gets onSelect: true for the clicked button, false for the others,
// walked in the order the controls were registered. A group below 1 selects among every
// button of the type.
void selectInGroup(const QVector<ControlRecord> &controls, int type, const MyQButton *clicked, int group)
{
    // With group 2 only buttons whose groupId is 2 are touched; group 0 drops that test. A record
    // whose widget is null or no MyQButton is passed over.
    for (const ControlRecord &record : controls) {
        if (record.type != type)
            continue;
        auto *button = qobject_cast<MyQButton *>(record.widget);
        if (!button || (group > 0 && button->groupId() != group))
            continue;
        button->onSelect(button == clicked);
    }
}

PageWidget::WindowSourceReader &windowSourceReader()
{
    static PageWidget::WindowSourceReader reader;
    return reader;
}

} // namespace

void PageWidget::setWindowSourceReader(WindowSourceReader reader)
{
    windowSourceReader() = std::move(reader);
}

// Full-screen and the scene actions are refused while a pre-layout mode is on.
bool PageWidget::refusedInPreLayout() const
{
    // Mode 0 passes silently. Any other mode shows a message, so this is more than a query and
    // should be called only when the action is about to start.
    if (m_preLayoutMode == 0)
        return false;
    GlobalData::instance()->showInformation(tr("提示"), tr("当前处于预布局模式，请先退出先"), QMessageBox::Ok);
    return true;
}

// The reporter is the object that last reached slotGetCurrentNode. Once it is gone the result is
// an empty SourceInfo. An installed reader takes precedence over the stack's own answer and
// receives the reporter whatever its class.
SourceInfo PageWidget::reporterWindowSource() const
{
    QObject *reporter = m_nodeReporter.data();
    if (!reporter)
        return SourceInfo();
    if (windowSourceReader())
        return windowSourceReader()(reporter);
    const auto *stack = qobject_cast<const MyWallStackedWidget *>(reporter);
    return stack ? stack->currentWindowSource() : SourceInfo();
}

void PageWidget::slotOnWallChange(int wallType, int wallId)
{
    // Both fields are stored before the emit, so a slot that reads the page during the signal
    // already sees the new wall.
    m_currentWallType = wallType;
    m_currentWallId = wallId;
    emit signalWallChange(wallType, wallId);
}

void PageWidget::slotGetCurrentNode(QString ip, int model)
{
    // Only a report from a stack counts: the KVM and camera actions ask that stack.
    if (!sender())
        return;
    m_currentNodeIp = ip;
    m_currentNodeType = model;
    m_nodeReporter = sender();
}

void PageWidget::slotAudioModeData(int, int, int mode)
{
    emit signalGetAudioModeData(mode);
}

// One report fans out into four signals. The status goes out twice, alone and together with the
// source URL; the two unnamed arguments play no part.
void PageWidget::slotAudioData(int, int, int status, int mute, int volume, QString sourceUrl)
{
    qDebug().nospace().noquote() << "PageWidget::slotAudioData status: " << status << " mute: " << mute
                                 << " volume: " << volume;
    emit signalGetAudioSwitchData(status);
    emit signalGetAudioMuteData(mute);
    emit signalGetAudioVolumeData(volume);
    emit signalGetAudioStatusData(status, sourceUrl);
}

void PageWidget::slotGetPreLayoutData(int, int, int mode)
{
    m_preLayoutMode = mode;
    emit signalGetModeData(mode);
}

void PageWidget::slotOnFeatureButtonClick()
{
    auto *button = qobject_cast<FeatureButton *>(sender());
    if (!button)
        return;
    // An ungrouped button is kept out because selectInGroup takes a group below 1 as all buttons
    // of the type and would unmark the other feature buttons. The mark moves before the action, so
    // it moves even when the action is refused or the code is unknown.
    if (button->groupId() > 0)
        selectInGroup(m_controls, kFeatureButtonType, button, button->groupId());

    // Slots called directly from here still see the FeatureButton as sender(). Codes 3 and 4
    // therefore emit signalToTop themselves instead of calling slotOnToTopButtonClick, which looks
    // for a ToTopButton.
    switch (button->featureType) {
    case 3:
        emit signalToTop(1);
        break;
    case 4:
        emit signalToTop(0);
        break;
    case 5:
        slotOnSceneSaveButtonClick();
        break;
    case 6:
        slotOnPlanSaveButtonClick();
        break;
    case 7:
        // Type 0 and id 0 are a usable wall; a negative value in either field means there is none
        // to address.
        if (m_currentWallType >= 0 && m_currentWallId >= 0)
            emit signalStopPollScenes(m_currentWallType, m_currentWallId);
        break;
    case 8:
        slotOnOSDButtonClick();
        break;
    case 9:
        slotOnBackgroundImageButtonClick();
        break;
    case 10:
        // The current source, as a KVM button of a non-zero classification.
        openKvmWindow(1);
        break;
    case 11:
        emit signalCleanScreen();
        break;
    case 12:
        emit signalCleanAllScreen();
        break;
    case 13:
        if (!refusedInPreLayout())
            emit signalOpenFullScreen();
        break;
    case 14:
        slotOnAllGridSettingButtonClick();
        break;
    case 128:
        emit signalAudioModeChange(0);
        break;
    case 129:
        emit signalAudioModeChange(1);
        break;
    case 130:
        emit signalFreeOpenModeChange(1);
        break;
    case 131:
        emit signalFreeOpenModeChange(0);
        break;
    case 132:
        emit signalOpenOverlayModeChange(1);
        break;
    case 133:
        emit signalOpenOverlayModeChange(0);
        break;
    case 134:
        QCoreApplication::exit(0);
        break;
    case 4080:
        slotOpenSetting();
        break;
    case 4081:
        emit signalHideAllScreen();
        break;
    case 4082:
        emit signalFuncSetting(4, 0);
        break;
    case 4083:
        emit signalFuncSetting(5, 0);
        break;
    default:
        break;
    }
}

void PageWidget::slotOnCleanButtonClick()
{
    emit signalCleanScreen();
}

void PageWidget::slotOnCleanAllButtonClick()
{
    emit signalCleanAllScreen();
}

void PageWidget::slotOnAllFullButtonClick()
{
    if (!refusedInPreLayout())
        emit signalOpenFullScreen();
}

void PageWidget::slotOnToTopButtonClick()
{
    if (auto *button = qobject_cast<ToTopButton *>(sender()))
        emit signalToTop(button->toTop);
}

void PageWidget::slotOnCallPreLayoutButtonClick()
{
    if (m_currentWallType >= 0 && m_currentWallId >= 0)
        emit signalCallPreLayout();
}

void PageWidget::slotOnPreLayoutModeButtonClick()
{
    auto *button = qobject_cast<PreLayoutModeButton *>(sender());
    if (!button)
        return;
    // Stored before the emit, so that a mode the stack reports back through slotGetPreLayoutData
    // during the signal has the last word. Storing it afterwards would overwrite that report.
    m_preLayoutMode = button->mode;
    emit signalPreLayoutSelect(button->mode);
    selectInGroup(m_controls, kPreLayoutModeButtonType, button, 0);
}

void PageWidget::slotAudioModeSelect()
{
    auto *button = qobject_cast<WallAudioModeButton *>(sender());
    if (!button)
        return;
    // Only the modes 0 to 2 exist; anything else means audio and video.
    const int mode = (button->audioMode < 0 || button->audioMode > 2) ? 0 : button->audioMode;
    // A button with audioMode 5 sends mode 0 and is still the one marked, since the mark follows
    // the click and not the mode sent.
    emit signalAudioModeChange(mode);
    selectInGroup(m_controls, kAudioModeButtonType, button, 0);
}

void PageWidget::slotSourceModeSelect()
{
    auto *button = qobject_cast<SourceModeButton *>(sender());
    if (!button)
        return;
    // This mode is kept in the shared UIData and no page signal announces it, so code that depends
    // on it has to read it there.
    UIData::instance()->setSourceMode(button->sourceMode);
    selectInGroup(m_controls, kSourceModeButtonType, button, 0);
}

void PageWidget::slotOnMatricDivBtnClicked(int row, int col)
{
    emit signalSetMatrixDiv(row, col);
}

void PageWidget::slotOnMatricPageBtnClicked(int next)
{
    emit signalSetMatrixNext(next);
}

void PageWidget::slotOnSetWallGrid(GridSettingData gridSettingData, QVector<QRect> &vecRect, QVector<MarkInfo> &vecMark)
{
    // The vectors pass through as references, so what a directly connected slot writes is in the
    // caller's vectors when this returns.
    emit signalSetWallGrid(gridSettingData, vecRect, vecMark);
}

void PageWidget::slotOnAudioSwitch(bool checked)
{
    qDebug().nospace().noquote() << "slotOnAudioSwitch: " << checked;
    // The first argument of signalAudioChange names the setting and the second its value: 0 is the
    // switch, 1 the volume, 2 the mute.
    emit signalAudioChange(0, checked ? 1 : 0);
}

void PageWidget::slotOnAudioStatusChange(int status)
{
    qDebug().nospace().noquote() << "slotOnAudioStatusChange: " << status;
    emit signalAudioChange(0, status != 0 ? 1 : 0);
}

void PageWidget::slotOnAudioMute(int status)
{
    // Status 1 is the sound-on look, so status 0 means muted.
    qDebug().nospace().noquote() << "slotOnAudioMute: " << status;
    emit signalAudioChange(2, status == 0 ? 1 : 0);
}

void PageWidget::slotOnAudioVolumeChange(int volume)
{
    qDebug().nospace().noquote() << "slotOnAudioVolumeChange: " << volume;
    emit signalAudioChange(1, volume);
}

void PageWidget::slotOnPageButtonClick()
{
    auto *button = qobject_cast<PageButton *>(sender());
    if (!button)
        return;
    // Hidden first: the page manager shows the target, or this page again when no page
    // has that file.
    hide();
    emit signalSwitchPage(button->targetPage);
}

void PageWidget::slotOnOpenUrlButtonClick()
{
    if (!sender())
        return;
    const QString url = UIData::instance()->getWebUrl();
    if (!url.isEmpty())
        PageLaunch::openWebUrl(url);
}

void PageWidget::slotOnOpenProcessButtonClick()
{
    auto *button = qobject_cast<OpenProcessButton *>(sender());
    if (!button)
        return;
    // qAsConst keeps the loop from detaching, and so copying, a shared list. The commands are
    // started in list order.
    for (const QString &commandLine : qAsConst(button->processes))
        PageLaunch::startCommandLine(commandLine);
}

void PageWidget::slotOnHomeButtonClick()
{
}

void PageWidget::slotOnFilePageTurnButtonClick()
{
}

void PageWidget::slotOnVideoStatusChange(int)
{
}

// This slot and slotOnToBottom send what feature codes 3 and 4 send, but need no sender, so they
// can also be called directly.
void PageWidget::slotOnToTop()
{
    emit signalToTop(1);
}

void PageWidget::slotOnToBottom()
{
    emit signalToTop(0);
}

void PageWidget::slotAudioVideoModeClick()
{
    emit signalAudioModeChange(0);
}

void PageWidget::slotVideoModeClick()
{
    emit signalAudioModeChange(1);
}

void PageWidget::slotFreeOpenModeClick()
{
    emit signalFreeOpenModeChange(1);
}

void PageWidget::slotAdsorbModeClick()
{
    emit signalFreeOpenModeChange(0);
}

void PageWidget::slotOpenOverlayModeClick()
{
    emit signalOpenOverlayModeChange(1);
}

void PageWidget::slotOpenRelaceModeClick()
{
    emit signalOpenOverlayModeChange(0);
}

void PageWidget::slotExit()
{
    QCoreApplication::exit(0);
}

void PageWidget::slotHideAllScreen()
{
    emit signalHideAllScreen();
}

void PageWidget::slotRS232Open()
{
    emit signalFuncSetting(4, 0);
}

void PageWidget::slotRS232Close()
{
    emit signalFuncSetting(5, 0);
}

// The background editor's reports free a close that was held back while it worked.
void PageWidget::slotOnSetBackground(int, int, QString, QString, QString)
{
    m_closeGuard = false;
}

void PageWidget::slotOnClearBackground(int, int, QString)
{
    // Either report ends the hold, whatever wall or values its arguments name.
    m_closeGuard = false;
}
