#include "pages/pagewidget.h"

#include "wall/mywallstackedwidget.h"

// What the page does for its panel buttons: state reported by the wall stacks,
// feature codes, selection groups, and the mode and audio relays.

namespace {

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

void PageWidget::slotOnWallChange(int, int)
{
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

void PageWidget::slotAudioModeData(int, int, int)
{
}

void PageWidget::slotAudioData(int, int, int, int, int, QString)
{
}

void PageWidget::slotGetPreLayoutData(int, int, int)
{
}

void PageWidget::slotOnFeatureButtonClick()
{
}

void PageWidget::slotOnCleanButtonClick()
{
}

void PageWidget::slotOnCleanAllButtonClick()
{
}

void PageWidget::slotOnAllFullButtonClick()
{
}

void PageWidget::slotOnToTopButtonClick()
{
}

void PageWidget::slotOnCallPreLayoutButtonClick()
{
}

void PageWidget::slotOnPreLayoutModeButtonClick()
{
}

void PageWidget::slotAudioModeSelect()
{
}

void PageWidget::slotSourceModeSelect()
{
}

void PageWidget::slotOnMatricDivBtnClicked(int, int)
{
}

void PageWidget::slotOnMatricPageBtnClicked(int)
{
}

void PageWidget::slotOnSetWallGrid(GridSettingData, QVector<QRect> &, QVector<MarkInfo> &)
{
}

void PageWidget::slotOnAudioSwitch(bool)
{
}

void PageWidget::slotOnAudioStatusChange(int)
{
}

void PageWidget::slotOnAudioMute(int)
{
}

void PageWidget::slotOnAudioVolumeChange(int)
{
}

void PageWidget::slotOnPageButtonClick()
{
}

void PageWidget::slotOnOpenUrlButtonClick()
{
}

void PageWidget::slotOnOpenProcessButtonClick()
{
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

void PageWidget::slotOnToTop()
{
}

void PageWidget::slotOnToBottom()
{
}

void PageWidget::slotAudioVideoModeClick()
{
}

void PageWidget::slotVideoModeClick()
{
}

void PageWidget::slotFreeOpenModeClick()
{
}

void PageWidget::slotAdsorbModeClick()
{
}

void PageWidget::slotOpenOverlayModeClick()
{
}

void PageWidget::slotOpenRelaceModeClick()
{
}

void PageWidget::slotExit()
{
}

void PageWidget::slotHideAllScreen()
{
}

void PageWidget::slotRS232Open()
{
}

void PageWidget::slotRS232Close()
{
}

void PageWidget::slotOnSetBackground(int, int, QString, QString, QString)
{
}

void PageWidget::slotOnClearBackground(int, int, QString)
{
}
