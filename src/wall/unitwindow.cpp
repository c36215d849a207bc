#include "wall/unitwindow.h"

#include "preview/videoclientmanager.h"
#include "preview/videoview.h"
#include "preview/videoviewfactory.h"

#include <QLabel>
#include <QResizeEvent>
#include <QTimer>

#include <cstring>

UnitWindow::UnitWindow(int id, QString name, QWidget *parent)
    : QFrame(parent), m_parent(parent), windowId(id), sourceName(std::move(name))
{
    std::memset(&sourceInfo, 0, sizeof sourceInfo);
    std::memset(&previewSource, 0, sizeof previewSource);
    setAutoFillBackground(false);
    setObjectName(QStringLiteral("UnitWindow"));
    setMouseTracking(true);
    setAcceptDrops(true);
    setAttribute(Qt::WA_AcceptTouchEvents);

    // The live preview covers the whole window, beneath every other child.
    previewView = VideoViewFactory::create(this);
    videoView = previewView->widget();
    previewView->setYuvSize(256, 144);
    previewView->showWaiting();

    // Its look comes from the application style sheet by its object name.
    m_selectLabel = new QLabel(this);
    m_selectLabel->setObjectName(QStringLiteral("WinSelectLabel"));
    m_selectLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_selectLabel->setMouseTracking(true);
    m_selectLabel->hide();
}

void UnitWindow::setSelected(bool isSelected, bool raiseWindow)
{
    if (isSelected == selected)
        return;
    selected = isSelected;
    if (selected) {
        if (raiseWindow)
            raise();
        m_selectLabel->show();
    } else {
        m_selectLabel->hide();
    }
}

void UnitWindow::setSource(SourceInfo info)
{
    if (std::strncmp(info.id, sourceInfo.id, sizeof info.id) == 0) {
        sourceInfo = info;
        return;
    }
    sourceDevId = info.dev_id;
    sourceInfo = info;
    sourceIp = QString::fromUtf8(info.ip, int(strnlen(info.ip, sizeof info.ip)));
    sourceName = QString::fromUtf8(info.name, int(strnlen(info.name, sizeof info.name)));
    titleText = QString::number(windowId) + QLatin1Char('-') + sourceName;
    // Type 91 carries no picture of its own.
    if (previewEnabled && videoView)
        videoView->setVisible(info.type != 91);
    update();
}

void UnitWindow::resizeEvent(QResizeEvent *event)
{
    if (videoView)
        videoView->setGeometry(0, 0, event->size().width(), event->size().height());
    m_selectLabel->setGeometry(0, 0, event->size().width(), event->size().height());
    QFrame::resizeEvent(event);
}

namespace {

UnitWindow::PreviewRegistry &previewRegistry()
{
    static UnitWindow::PreviewRegistry registry;
    return registry;
}

QString textOf(const char *field, std::size_t size)
{
    return QString::fromUtf8(field, int(strnlen(field, size)));
}

} // namespace

void UnitWindow::setPreviewRegistry(PreviewRegistry registry)
{
    previewRegistry() = std::move(registry);
}

UnitWindow::~UnitWindow()
{
    unregisterPreview();
}

void UnitWindow::registerPreview()
{
    if (!previewEnabled || !previewView)
        return;
    const QString ip = textOf(previewSource.ip, sizeof previewSource.ip);
    const QString id = textOf(previewSource.id, sizeof previewSource.id);
    const QString url = textOf(previewSource.sub_media_url, sizeof previewSource.sub_media_url);
    const bool viaServer = previewSource.b_server != 0;
    if (previewRegistry().start)
        previewRegistry().start(previewView, ip, id, previewSource.type, url, previewStreamType, viaServer);
    else
        VideoClientManager::instance()->startVideo(previewView, ip, id, previewSource.type, url, previewStreamType,
                                                   viaServer);
    m_previewRegistered = true;
}

void UnitWindow::unregisterPreview()
{
    if (!m_previewRegistered)
        return;
    m_previewRegistered = false;
    const QString ip = textOf(previewSource.ip, sizeof previewSource.ip);
    const QString id = textOf(previewSource.id, sizeof previewSource.id);
    const bool viaServer = previewSource.b_server != 0;
    if (previewRegistry().stop)
        previewRegistry().stop(previewView, ip, id, previewSource.type, previewStreamType, viaServer);
    else
        VideoClientManager::instance()->stopVideo(previewView, ip, id, previewSource.type, previewStreamType, viaServer);
}

void UnitWindow::setPreviewEnabled(bool on)
{
    if (on == previewEnabled)
        return;
    previewEnabled = on;
    if (videoView)
        videoView->setVisible(on);
}

void UnitWindow::setSourceInfo(SourceInfo info, bool delayShow)
{
    sourceDevId = info.dev_id;
    sourceIp = textOf(info.ip, sizeof info.ip);
    sourceName = textOf(info.name, sizeof info.name);
    updateWinAttrInfo();
    sourceInfo = info;
    if (previewEnabled && videoView)
        videoView->hide();
    // Type 91 carries no picture of its own.
    if (info.type == 91)
        return;
    if (delayShow) {
        QTimer::singleShot(1000, this, [this] {
            if (previewEnabled && videoView)
                videoView->show();
        });
    } else if (previewEnabled && videoView) {
        videoView->show();
    }
}

void UnitWindow::setSourceList(std::vector<SourceInfo> list)
{
    memberSources = std::move(list);
}

void UnitWindow::startPreview(SourceInfo info)
{
    // A window plays one stream: a second start moves the view rather than leaving it
    // registered twice.
    unregisterPreview();
    previewSource = info;
    previewStreamType = info.type == 1 ? 2 : 1;
    registerPreview();
}

void UnitWindow::switchPreview(SourceInfo info)
{
    if (std::strncmp(info.id, previewSource.id, sizeof info.id) == 0) {
        previewSource = info;
        return;
    }
    unregisterPreview();
    sourceDevId = info.dev_id;
    sourceIp = textOf(info.ip, sizeof info.ip);
    previewSource = info;
    update();
    previewStreamType = info.type == 1 ? 2 : 1;
    registerPreview();
}

void UnitWindow::fillPicture(const char *data, int length)
{
    if (previewView)
        previewView->setYuvData(data, length);
}

void UnitWindow::setAudioState(bool on)
{
    audioOn = on;
}

void UnitWindow::updateWinAttrInfo()
{
    // The attribute label comes with the window's title bar and labels.
}
