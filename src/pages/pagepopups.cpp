/*
 * Puts frames over the page and takes them away again, in two ways. The kept frames are created at
 * their first opening, stay children of the page and are only hidden on closing. The KVM window
 * and the source preview share m_sourcePreview instead: they are built for each opening and
 * destroyed on closing, so only one of them exists at a time. m_openGuard and m_closeGuard drop
 * requests that arrive while an opening or a closing is under way, and a kept frame is opened
 * between beginOpening and endOpening, which also hold m_popupLock. The page's destructor calls
 * releasePopups before the rest of the page goes.
 */
#include "pages/pagewidget.h"

#include "base/helpers.h"
#include "core/globaldata.h"
#include "core/prompt.h"
#include "core/uidata.h"
#include "pages/panelbuttons.h"
#include "preview/videoclientmanager.h"
#include "preview/videoview.h"
#include "scenes/newplanframe.h"
#include "scenes/newsceneframe.h"
#include "scenes/scenepreviewframe.h"
#include "settings/kvmpreviewframe.h"
#include "settings/kvmpreviewwidget.h"
#include "settings/settinglayout.h"
#include "settings/sourcecropframe.h"
#include "wallsetup/allgridsettingframe.h"
#include "wallsetup/newwallosdframe.h"
#include "wallsetup/walllayoutframe.h"
#include "wallsetup/walltablelogoframe.h"

#include <QCursor>
#include <QDebug>
#include <QMenu>
#include <QMessageBox>

#include <cstring>
#include <memory>

// The page's pop-ups: split modes, background, subtitles, corner logos, settings,
// source crop, KVM and source preview.

namespace {

// Crop, KVM and source preview accept sources of this type only.
constexpr int kEncoderSource = 1;
// The one node model that shows background pictures, subtitles and corner logos.
constexpr int kOverlayNodeModel = 53;

void inform(const QString &text)
{
    GlobalData::instance()->showInformation(PageWidget::tr("提示"), text, QMessageBox::Ok);
}

// Subtitles and corner logos exist on walls whose node model shows them; true when
// refused, the operator told why.
bool overlayRefused(int wallType, int nodeType, const QString &onMatrix, const QString &onOtherNode)
{
    // The wall type is judged before the node type: type 2 on node model 53 gets the onMatrix
    // text, while type 1 on node model 50 gets the onOtherNode text.
    if (wallType != 1) {
        inform(onMatrix);
        return true;
    }
    if (nodeType != kOverlayNodeModel) {
        inform(onOtherNode);
        return true;
    }
    return false;
}

// Creates a kept pop-up at its first opening: a child over the whole page whose exit
// reaches its closer. False when it exists already.
template<typename Frame>
bool createKept(Frame *&frame, PageWidget *page, void (PageWidget::*closer)())
{
    // The result tells the caller whether to make its own extra connections, which must happen
    // once per frame and not once per opening.
    if (frame)
        return false;
    // The frame is written through the reference into the page's member, and the page owns it as
    // its parent.
    frame = new Frame(page);
    QObject::connect(frame, &Frame::signalExit, page, closer);
    // The size is taken at creation only. Later openings don't set it again; of the frames made
    // here, resizeEditors follows up on the grid frame alone.
    frame->setFixedSize(page->pageWidth(), page->pageHeight());
    frame->move(0, 0);
    return true;
}

// The KVM window or source preview over the whole page; its hiding reaches the closer.
KvmPreviewFrame *createPreviewWindow(PageWidget *page)
{
    // A new window is built for each call, so the caller must first see that m_sourcePreview is
    // null and then store the result there, where the close slot looks for it.
    auto *window = new KvmPreviewFrame(page);
    QObject::connect(window, &KvmPreviewFrame::signalHide, page, &PageWidget::slotOnSourcePreviewClose);
    window->setFixedSize(page->pageWidth(), page->pageHeight());
    window->move(0, 0);
    return window;
}

} // namespace

// Starts the opening of a kept pop-up. After true the caller must reach endOpening on every path,
// or each later opening is refused and the lock stays held; after false it must not call
// endOpening.
bool PageWidget::beginOpening()
{
    // The guard is tested before the lock is touched, so a request that comes in while an opening
    // runs is dropped and doesn't wait. The preview openings set the same guard without taking the
    // lock.
    if (m_openGuard)
        return false;
    m_openGuard = true;
    m_popupLock.lock();
    return true;
}

void PageWidget::endOpening()
{
    m_openGuard = false;
    m_popupLock.unlock();
}

void PageWidget::fitToPage(QWidget *popup) const
{
    popup->setFixedSize(m_pageWidth, m_pageHeight);
    popup->move(0, 0);
}

// Hides a pop-up without destroying it, so the next opening finds the same object with its
// connections. A null popup is accepted. takeLock tells whether the closing also holds
// m_popupLock.
void PageWidget::closeKept(QWidget *popup, bool takeLock)
{
    if (m_closeGuard)
        return;
    // Set before the lock is taken: a second close request arising from hide() returns at the test
    // above and never gets as far as the lock this call holds.
    m_closeGuard = true;
    if (takeLock)
        m_popupLock.lock();
    if (popup)
        popup->hide();
    m_closeGuard = false;
    if (takeLock)
        m_popupLock.unlock();
}

void PageWidget::slotOnAllGridSettingButtonClick()
{
    if (m_currentWallId < 0 || m_currentWallType < 0)
        return;
    if (!beginOpening())
        return;
    // Connected only when the frame has just been created; connecting at each opening would run
    // slotOnSetWallGrid several times for one signal.
    if (createKept(m_gridFrame, this, &PageWidget::slotOnAllGridSettingDlgClose))
        connect(m_gridFrame, &AllGridSettingFrame::signalGridModeSetting, this, &PageWidget::slotOnSetWallGrid);
    m_gridFrame->show();
    endOpening();
}

void PageWidget::slotOnBackgroundImageButtonClick()
{
    // The node check comes first: a page without a wall still tells the operator.
    if (m_currentNodeType != kOverlayNodeModel) {
        inform(tr("该节点类型不支持底图"));
        return;
    }
    if (m_currentWallId < 0 || m_currentWallType < 0)
        return;
    if (!beginOpening())
        return;
    if (createKept(m_backgroundFrame, this, &PageWidget::slotOnWallBackgroundDlgClose)) {
        connect(m_backgroundFrame, &WallLayoutFrame::signalSetBackground, this, &PageWidget::signalSetBackground);
        connect(m_backgroundFrame, &WallLayoutFrame::signalClearBackground, this, &PageWidget::signalClearBackground);
    }
    // The frame outlives its closing and may still hold the wall of an earlier opening, so the
    // current one is handed over each time before it shows.
    m_backgroundFrame->setWallInfo(m_currentWallType, m_currentWallId, m_currentNodeIp);
    m_backgroundFrame->show();
    endOpening();
}

void PageWidget::slotOnOSDButtonClick()
{
    if (overlayRefused(m_currentWallType, m_currentNodeType, tr("矩阵不支持字幕"), tr("该节点类型不支持字幕")))
        return;
    // The wall type is known to be 1 after the check above, so only the id remains to be tested;
    // it is -1 while no wall is shown.
    if (m_currentWallId < 0)
        return;
    if (!beginOpening())
        return;
    createKept(m_osdFrame, this, &PageWidget::slotOnNewWallOsdDlgClose);
    m_osdFrame->setWallInfo(m_currentWallType, m_currentWallId, QString());
    m_osdFrame->show();
    endOpening();
}

void PageWidget::slotOnTableLogoButtonClick()
{
    if (overlayRefused(m_currentWallType, m_currentNodeType, tr("矩阵不支持标注"), tr("该节点类型不支持标注")))
        return;
    if (m_currentWallId < 0)
        return;
    if (!beginOpening())
        return;
    createKept(m_logoFrame, this, &PageWidget::slotOnWallTableLogoDlgClose);
    m_logoFrame->setWallInfo(m_currentWallType, m_currentWallId, QString());
    m_logoFrame->raise();
    m_logoFrame->show();
    endOpening();
}

void PageWidget::slotOpenSetting()
{
    if (!beginOpening())
        return;
    createKept(m_settingsPage, this, &PageWidget::slotOnSettingDlgClose);
    // Registered at each opening and not just at creation, because closing the settings sets the
    // global pointer back to null.
    GlobalData::instance()->setSettingsWindow(m_settingsPage);
    m_settingsPage->raise();
    m_settingsPage->show();
    endOpening();
}

void PageWidget::slotOnSourceCrop()
{
    const SourceInfo source = UIData::instance()->getCurrentSource();
    // A camera address may carry its user and password.
    qDebug().noquote() << "PageWidget::slotOnSourceCrop" << maskUrlCredentials(fieldText(source.media_url));
    // An empty id means that no source is selected. Both this and a source of another type end the
    // request without a message.
    if (source.id[0] == '\0' || source.type != kEncoderSource)
        return;
    if (!beginOpening())
        return;
    createKept(m_cropFrame, this, &PageWidget::slotOnSourceCropDlgClose);
    m_cropFrame->setSourceInfo(source);
    m_cropFrame->show();
    endOpening();
}

void PageWidget::slotOnSourceRightMenu()
{
    // The menu has a parent, but the page would keep it until its own end; the unique_ptr deletes
    // it when this slot returns, so repeated right clicks don't pile up menus.
    std::unique_ptr<QMenu> menu(new QMenu(this));
    menu->setProperty("class", QStringLiteral("blackMenu"));
    menu->setWindowFlags(menu->windowFlags() | Qt::FramelessWindowHint);
    menu->setAttribute(Qt::WA_TranslucentBackground);
    QAction *crop = menu->addAction(tr("裁剪"));
    connect(crop, &QAction::triggered, this, &PageWidget::slotOnSourceCrop);
    Prompt::current()->menu(menu.get(), QCursor::pos());
}

void PageWidget::slotOnKvmButtonClick()
{
    // sender() is null when the slot is called directly and not through a signal; nothing opens
    // then.
    QObject *button = sender();
    if (!button)
        return;
    // A KVM button says where its source comes from; any other sender (a feature button)
    // means the current source.
    const auto *kvm = qobject_cast<const KvmButton *>(button);
    openKvmWindow(kvm ? kvm->classification : 1);
}

// Classification 0 takes the source from the selected wall window through reporterWindowSource,
// and any other value takes the current source. Both ways need the encoder type and an ip, but
// only the current source must also have a URL that isTxStreamUrl accepts.
void PageWidget::openKvmWindow(int classification)
{
    if (m_openGuard)
        return;
    SourceInfo source;
    if (classification != 0) {
        source = UIData::instance()->getCurrentSource();
        if (source.type != kEncoderSource) {
            inform(tr("信号不支持Kvm"));
            return;
        }
        // The guard is raised after the messages above, so their early returns have nothing to
        // undo. From here on each way out has to clear it.
        m_openGuard = true;
        if (m_sourcePreview || !isTxStreamUrl(fieldText(source.media_url)) || source.ip[0] == '\0') {
            m_openGuard = false;
            return;
        }
    } else {
        if (!nodeReporter()) {
            inform(tr("大屏不存在"));
            return;
        }
        source = reporterWindowSource();
        if (source.id[0] == '\0') {
            inform(tr("请选择的窗口"));
            return;
        }
        if (source.type != kEncoderSource) {
            inform(tr("信号不支持Kvm"));
            return;
        }
        m_openGuard = true;
        if (m_sourcePreview || source.ip[0] == '\0') {
            m_openGuard = false;
            return;
        }
    }
    // From here m_sourcePreview is set, which makes further KVM and preview requests end early
    // until slotOnSourcePreviewClose clears it.
    m_sourcePreview = createPreviewWindow(this);
    m_sourcePreview->setStreamType(1);
    m_sourcePreview->setSourceInfo(source);
    // The operator works the remote PC; every other live stream waits meanwhile.
    VideoClientManager::instance()->pauseAll(true);
    m_sourcePreview->startPreview();
    // The window may share its stream with the source's preview tile, paused just now.
    VideoClientManager::instance()->resumeView(m_sourcePreview->previewWidget()->view());
    m_sourcePreview->show();
    m_openGuard = false;
}

// Opens the plain preview of a source. Unlike the KVM window it leaves the other streams running
// and sets no stream type.
void PageWidget::slotOnShowSourcePreview(SourceInfo source)
{
    qWarning() << "slotOnShowSourcePreview------->";
    if (m_openGuard)
        return;
    m_openGuard = true;
    if (m_sourcePreview || source.type != kEncoderSource || source.ip[0] == '\0') {
        m_openGuard = false;
        return;
    }
    m_sourcePreview = createPreviewWindow(this);
    m_sourcePreview->setSourceInfo(source);
    m_sourcePreview->startPreview();
    m_sourcePreview->show();
    m_openGuard = false;
}

void PageWidget::slotOnAllGridSettingDlgClose()
{
    closeKept(m_gridFrame, true);
}

void PageWidget::slotOnWallBackgroundDlgClose()
{
    closeKept(m_backgroundFrame, true);
}

void PageWidget::slotOnNewWallOsdDlgClose()
{
    closeKept(m_osdFrame, true);
}

void PageWidget::slotOnWallTableLogoDlgClose()
{
    closeKept(m_logoFrame, true);
}

// Does its own closing instead of using closeKept, since the global pointer has to be cleared and
// the page manager told. The signal goes out under the guard, so a close request raised by its
// receivers is dropped.
void PageWidget::slotOnSettingDlgClose()
{
    if (m_closeGuard)
        return;
    m_closeGuard = true;
    if (m_settingsPage) {
        GlobalData::instance()->setSettingsWindow(nullptr);
        m_settingsPage->hide();
    }
    // The page manager refreshes what the settings may have changed.
    emit signalFuncSetting(0, 1);
    m_closeGuard = false;
}

void PageWidget::slotOnSourceCropDlgClose()
{
    closeKept(m_cropFrame, true);
}

void PageWidget::slotOnSourcePreviewClose()
{
    qWarning() << "slotOnScenePreviewClose";
    if (m_closeGuard)
        return;
    m_closeGuard = true;
    if (m_sourcePreview) {
        // Cut first, because the window lives on until the event loop deletes it and a late
        // signalHide must not close a window opened since then.
        disconnect(m_sourcePreview, &KvmPreviewFrame::signalHide, this, &PageWidget::slotOnSourcePreviewClose);
        VideoClientManager::instance()->pauseAll(false);
        // It may still be inside the emission that brought us here.
        m_sourcePreview->deleteLater();
        // Cleared at once and not upon the actual deletion, so that a new window can open straight
        // away.
        m_sourcePreview = nullptr;
    }
    m_closeGuard = false;
}

// Called by the destructor while the page is still whole. Frames that are only disconnected here
// are deleted later as children of the page, when its slots must no longer be reached.
void PageWidget::releasePopups()
{
    const QList<QWidget *> kept = {m_gridFrame, m_backgroundFrame, m_osdFrame, m_logoFrame, m_settingsPage,
                                   m_cropFrame};
    for (QWidget *popup : kept)
        if (popup)
            disconnect(popup, nullptr, this, nullptr);
    // GlobalData must not keep pointing at a settings page that goes with this page.
    if (m_settingsPage && GlobalData::instance()->settingsWindow() == m_settingsPage)
        GlobalData::instance()->setSettingsWindow(nullptr);
    // A KVM window still open holds every other stream paused.
    if (m_sourcePreview)
        VideoClientManager::instance()->pauseAll(false);
    // These are deleted right here. The array holds copies of the pointers, so the members
    // themselves have to be cleared after the loop.
    QWidget *released[] = {m_scenePreview, m_sceneEditor, m_planEditor, m_gridFrame, m_sourcePreview};
    for (QWidget *popup : released) {
        if (!popup)
            continue;
        disconnect(popup, nullptr, this, nullptr);
        delete popup;
    }
    m_scenePreview = nullptr;
    m_sceneEditor = nullptr;
    m_planEditor = nullptr;
    m_gridFrame = nullptr;
    m_sourcePreview = nullptr;
}
