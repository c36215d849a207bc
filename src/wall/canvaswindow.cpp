/*
 * Builds a window's layered widgets, keeps its source records, runs its preview registration and
 * counts its taps. A source arrives by two routes: setSourceInfo stores the record behind the
 * labels and shows the view, while startPreview and switchPreview set previewSource and go through
 * registerPreview. The stop call is built from the stored previewSource and previewStreamType, so
 * a change of stream unregisters first and overwrites them afterwards. Taps run from countTap
 * through one timer to onTimer1Out, which calls the derived window's reportDoubleTap. The start
 * and stop hooks are shared by all windows of the process.
 */
#include "wall/canvaswindow.h"

#include "wall/dropdata.h"
#include "wall/tapclock.h"

#include "base/hooks.h"
#include "preview/videoclientmanager.h"
#include "preview/videoview.h"
#include "preview/videoviewfactory.h"
#include "widgets/closecross.h"
#include "widgets/widgetresources.h"

#include <QApplication>
#include <QDataStream>
#include <QDebug>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QSpacerItem>
#include <QTimer>
#include <QTouchEvent>

#include <cstring>

void initWallResources()
{
    initWidgetResources();
    // Q_INIT_RESOURCE declares an external function, so it has to stay in a function outside any
    // namespace.
    Q_INIT_RESOURCE(wall);
}

namespace {

// One instance for the process, built on first use, so it is ready whenever the first window or
// setter asks for it.
CanvasWindow::PreviewRegistry &previewRegistry()
{
    static CanvasWindow::PreviewRegistry registry;
    return registry;
}

// Reads a fixed-size char field as UTF-8. The length is capped at the field's size, so a 4-byte
// field holding "abcd" with no terminator gives four characters instead of reading on into the
// next field.
QString textOf(const char *field, std::size_t size)
{
    return QString::fromUtf8(field, int(strnlen(field, size)));
}

// The colour of the title bar (the style sheet's, without its see-through).
const QColor kTitleBarColor(20, 30, 45);

// A button of the title bar; icon, when given, names its picture.
QPushButton *titleButton(QWidget *parent, const char *name, const char *icon)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setFixedSize(20, 20);
    if (icon)
        button->setIcon(QIcon(QLatin1String(icon)));
    button->setIconSize(QSize(20, 20));
    button->setAttribute(Qt::WA_AcceptTouchEvents);
    // Starts hidden; whoever needs the button shows it, as setAudioState does for the audio one.
    button->hide();
    return button;
}

QLabel *overlayLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    // Mouse events fall through to the window beneath, so a label covering the whole window
    // doesn't swallow its clicks and drags.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->setMouseTracking(true);
    label->hide();
    return label;
}

} // namespace

CanvasWindow::CanvasWindow(int id, QString name, QWidget *parent)
    : QFrame(parent), m_parent(parent), windowId(id), sourceName(std::move(name))
{
    // Must come before the buttons are built, since their icons are loaded from these resources.
    initWallResources();
    // Zeroed records read as empty text and type 0 until a source is set; switchPreview compares
    // against previewSource even before a first start.
    std::memset(&sourceInfo, 0, sizeof sourceInfo);
    std::memset(&previewSource, 0, sizeof previewSource);
    setAutoFillBackground(false);
    setObjectName(QStringLiteral("CanvasWindow"));
    setMouseTracking(true);
    setAcceptDrops(true);
    setAttribute(Qt::WA_AcceptTouchEvents);

    // Children in stacking order: the live preview lies beneath everything else.
    previewView = VideoViewFactory::create(this);
    videoView = previewView->widget();
    previewView->setYuvSize(256, 144);
    previewView->showWaiting();

    m_titleWidget = new QWidget(this);
    m_titleWidget->setObjectName(QStringLiteral("titleWidget"));
    m_titleWidget->setFixedHeight(30);
    m_titleWidget->setMouseTracking(true);
    m_titleLayout = new QHBoxLayout(m_titleWidget);
    m_titleLayout->setObjectName(QStringLiteral("horizontalLayout"));
    m_titleLayout->setSpacing(10);
    m_titleLayout->setContentsMargins(5, 0, 10, 0);

    // Window 7 with source "Lobby" is titled "7-Lobby".
    m_titleLabel = new QLabel(QString::number(windowId) + QLatin1Char('-') + sourceName, m_titleWidget);
    m_titleLabel->setObjectName(QStringLiteral("wintitle"));
    m_titleLabel->setFixedHeight(30);
    m_titleLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    m_fontButton = titleButton(m_titleWidget, "windowFontBtn", ":/Resources/img/icon/font.png");
    connect(m_fontButton, &QPushButton::clicked, this, &CanvasWindow::onEncoderFontSet);
    m_audioButton = titleButton(m_titleWidget, "windowAudioBtn", ":/Resources/img/icon/audio_1.png");
    m_closeButton = titleButton(m_titleWidget, "windowCloseBtn", nullptr);
    // The bar is see-through over the picture: the cross gets a face of the bar's own
    // colour, opaque, so it reads over any picture.
    setCloseCross(m_closeButton, kTitleBarColor);

    m_titleLayout->addWidget(m_titleLabel);
    // The expanding spacer takes the spare width, which keeps the title at the left and the
    // buttons at the right.
    m_titleLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_titleLayout->addWidget(m_fontButton);
    m_titleLayout->addWidget(m_audioButton);
    m_titleLayout->addWidget(m_closeButton);

    m_attrLabel = overlayLabel(this);
    m_attrLabel->setObjectName(QStringLiteral("winAttrInfoLabel"));
    m_attrLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_attrLabel->setFont(QApplication::font());

    // Its look comes from the application style sheet by its object name.
    m_selectLabel = overlayLabel(this);
    m_selectLabel->setObjectName(QStringLiteral("WinSelectLabel"));

    m_noSignalLabel = overlayLabel(this);
    m_noSignalLabel->setText(tr("No signal"));
    m_noSignalLabel->setAlignment(Qt::AlignCenter);

    m_noSignalTimer = new QTimer(this);
    m_noSignalTimer->setObjectName(QStringLiteral("noSignalTimer"));
    connect(m_noSignalTimer, &QTimer::timeout, this, &CanvasWindow::onTimerOut);
    m_clickTimer = new QTimer(this);
    connect(m_clickTimer, &QTimer::timeout, this, &CanvasWindow::onTimer1Out);

    connect(previewView->frames(), &VideoFrameStore::nosignal, this, &CanvasWindow::showNoSignal);
}

CanvasWindow::~CanvasWindow()
{
    // The view and the buttons die with the frame, after this body: nothing of theirs
    // may reach the half-destroyed window meanwhile.
    disconnect(previewView->frames(), &VideoFrameStore::nosignal, this, &CanvasWindow::showNoSignal);
    m_noSignalTimer->stop();
    disconnect(m_noSignalTimer, nullptr, this, nullptr);
    // A timeout ends in reportDoubleTap, whose implementation went with the derived part before
    // this body began.
    m_clickTimer->stop();
    disconnect(m_fontButton, nullptr, this, nullptr);
    disconnect(m_closeButton, nullptr, this, nullptr);
    // Has to happen here, while previewView still exists, because the stop call is given the
    // view's pointer.
    unregisterPreview();
}

void CanvasWindow::setSelected(bool isSelected, bool raiseWindow)
{
    // Selecting an already selected window therefore doesn't raise it, even with raiseWindow set.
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

// The overlays sit in no layout, so they are placed by hand on each resize. At 400 by 300 the bar
// is 400 by 30 and the attribute label starts at 5,35 with a size of 395 by 265.
void CanvasWindow::resizeEvent(QResizeEvent *event)
{
    const int w = event->size().width();
    const int h = event->size().height();
    if (videoView)
        videoView->setGeometry(0, 0, w, h);
    m_titleWidget->setGeometry(0, 0, w, 30);
    m_attrLabel->setGeometry(5, 35, w - 5, h - 35);
    m_selectLabel->setGeometry(0, 0, w, h);
    m_noSignalLabel->setGeometry(0, 30, w, h);
    QFrame::resizeEvent(event);
}

void CanvasWindow::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    // Shows wherever the preview view is hidden.
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 110, 255, 80));
}

void CanvasWindow::setPreviewRegistry(PreviewRegistry registry)
{
    // The hooks are looked up at each call, not kept per window: a swap between a window's start
    // and its stop sends the stop to the new hooks.
    previewRegistry() = std::move(registry);
}

void CanvasWindow::registerPreview()
{
    if (!previewEnabled || !previewView)
        return;
    const QString ip = textOf(previewSource.ip, sizeof previewSource.ip);
    const QString id = textOf(previewSource.id, sizeof previewSource.id);
    const QString url = textOf(previewSource.sub_media_url, sizeof previewSource.sub_media_url);
    const bool viaServer = previewSource.b_server != 0;
    // start and stop fall back to VideoClientManager separately, so a replacement should supply
    // both or neither.
    if (previewRegistry().start)
        previewRegistry().start(previewView, ip, id, previewSource.type, url, previewStreamType, viaServer);
    else
        VideoClientManager::instance()->startVideo(previewView, ip, id, previewSource.type, url, previewStreamType,
                                                   viaServer);
    m_previewRegistered = true;
}

void CanvasWindow::unregisterPreview()
{
    if (!m_previewRegistered)
        return;
    // Cleared before the stop call, so a repeated call returns early and the stream is left once.
    m_previewRegistered = false;
    // These must still be the values the start was given, so callers change previewSource and
    // previewStreamType only after this returns.
    const QString ip = textOf(previewSource.ip, sizeof previewSource.ip);
    const QString id = textOf(previewSource.id, sizeof previewSource.id);
    const bool viaServer = previewSource.b_server != 0;
    if (previewRegistry().stop)
        previewRegistry().stop(previewView, ip, id, previewSource.type, previewStreamType, viaServer);
    else
        VideoClientManager::instance()->stopVideo(previewView, ip, id, previewSource.type, previewStreamType, viaServer);
}

void CanvasWindow::setPreviewEnabled(bool on)
{
    if (on == previewEnabled)
        return;
    // Only the flag and the view's visibility change here; registerPreview reads the flag at its
    // next call.
    previewEnabled = on;
    if (videoView)
        videoView->setVisible(on);
}

void CanvasWindow::setSourceInfo(SourceInfo info, bool delayShow)
{
    sourceDevId = info.dev_id;
    sourceIp = textOf(info.ip, sizeof info.ip);
    sourceName = textOf(info.name, sizeof info.name);
    // Comes after the id and address are stored, because the label's text is built from those
    // members.
    updateWinAttrInfo();
    sourceInfo = info;
    if (previewEnabled && videoView)
        videoView->hide();
    // Type 91 carries no picture of its own.
    if (info.type == 91)
        return;
    if (delayShow) {
        // Passing this as the context drops the pending call if the window is destroyed within the
        // second.
        QTimer::singleShot(1000, this, [this] {
            // Checked again on firing: a preview switched off during the wait stays hidden.
            if (previewEnabled && videoView)
                videoView->show();
        });
    } else if (previewEnabled && videoView) {
        videoView->show();
    }
}

void CanvasWindow::setSourceList(std::vector<SourceInfo> list)
{
    memberSources = std::move(list);
}

void CanvasWindow::startPreview(SourceInfo info)
{
    // A window plays one stream: a second start moves the view rather than leaving it
    // registered twice.
    unregisterPreview();
    previewSource = info;
    // A source of type 1 gets stream type 2; types such as 91 or 92 get 1.
    previewStreamType = info.type == 1 ? 2 : 1;
    registerPreview();
}

void CanvasWindow::switchPreview(SourceInfo info)
{
    // The id decides whether it is the same source. If so, the record is refreshed and the running
    // stream isn't restarted.
    if (std::strncmp(info.id, previewSource.id, sizeof info.id) == 0) {
        previewSource = info;
        return;
    }
    unregisterPreview();
    // The id and address follow the stream on show, so onEncoderFontSet and fillImage work with
    // that source. sourceInfo and sourceName are left alone, which keeps a polling window tied to
    // its polling source.
    sourceDevId = info.dev_id;
    sourceIp = textOf(info.ip, sizeof info.ip);
    previewSource = info;
    update();
    previewStreamType = info.type == 1 ? 2 : 1;
    registerPreview();
}

void CanvasWindow::fillPicture(const char *data, int length)
{
    // Shown as the current picture: the waiting state the window started in would
    // otherwise keep the no-input picture over it.
    if (previewView)
        previewView->showPicture(data, length);
}

void CanvasWindow::setAudioState(bool on)
{
    audioOn = on;
    if (on) {
        m_audioButton->setIcon(QIcon(QStringLiteral(":/Resources/img/icon/audio_1.png")));
        m_audioButton->setIconSize(QSize(20, 20));
        m_audioButton->show();
    } else {
        m_audioButton->hide();
        m_audioButton->setIcon(QIcon(QStringLiteral(":/Resources/img/icon/audio_2.png")));
        m_audioButton->setIconSize(QSize(20, 20));
    }
}

// The text is a snapshot: call this again after wallRect or the source members change. A window at
// 100,50 sized 640 by 360 ends with "( 100,50,640,360 )".
void CanvasWindow::updateWinAttrInfo()
{
    QString text;
    text += tr("窗口ID:") + QString::number(windowId) + QLatin1Char('\n');
    text += tr("输入源ID:") + QString::number(sourceDevId) + QLatin1Char('\n');
    text += tr("输入源IP:") + sourceIp + QLatin1Char('\n');
    text += tr("窗口位置：") + QStringLiteral("( ")
            + QStringLiteral("%1,%2,%3,%4").arg(wallRect.left()).arg(wallRect.top()).arg(wallRect.width()).arg(wallRect.height())
            + QStringLiteral(" )") + QLatin1Char('\n');
    m_attrLabel->setText(text);
}

void CanvasWindow::onWinAttrShow()
{
    // Toggles visibility only; the text is whatever updateWinAttrInfo last built.
    infoShown = !infoShown;
    m_attrLabel->setVisible(infoShown);
    update();
}

void CanvasWindow::showNoSignal(bool show)
{
    // The view shows its own placeholder pictures.
    Q_UNUSED(show);
}

void CanvasWindow::onEncoderFontSet()
{
    AppHooks::openEncoderCaptionDialog(sourceIp);
}

void CanvasWindow::fillImage(QString address, QImage image)
{
    Q_UNUSED(image);
    if (address == sourceIp)
        m_noSignalTimer->stop();
}

void CanvasWindow::onTimerOut()
{
    // A path relative to the process's working directory, unlike the icons, which are compiled in.
    const QString path = QStringLiteral("./Resources/data/assets/img/yuv/offline.yuv");
    // One decode at the window's size for every window of that size.
    m_offlinePicture = SharedPicture::of(path, size());
    if (m_offlinePicture.isNull())
        qDebug() << "load pixmap error: " << path;
    update();
}

// The first tap sets the count to 1, notes the time and starts the timer for kDoubleTapMs. A
// second in time makes it 2 and cuts the wait to 10 ms, after which onTimer1Out reports. A third
// within those 10 ms makes it 3, and nothing is reported.
void CanvasWindow::countTap(QTouchEvent *event)
{
    if (m_nClickedTimes == 1 && TapClock::leftMs(m_firstTapMs) == 0)
        m_nClickedTimes = 0; // the first tap's time is over, though its timer has not run yet
    if (m_nClickedTimes++ == 0) {
        m_firstTapMs = TapClock::nowMs();
        m_clickTimer->start(TapClock::kDoubleTapMs);
    }
    if (m_nClickedTimes == 2) {
        event->setAccepted(false);
        m_clickTimer->start(10);
    }
}

void CanvasWindow::cancelTaps()
{
    m_clickTimer->stop();
    m_nClickedTimes = 0;
}

void CanvasWindow::onTimer1Out()
{
    // The timer repeats by default, so it is stopped first and restarted only if time is left.
    m_clickTimer->stop();
    // A Qt timer may fire slightly early. With one tap counted, the remainder is waited out so a
    // second tap still counts; with two, left is 0 and the report goes ahead.
    const int left = m_nClickedTimes == 1 ? TapClock::leftMs(m_firstTapMs) : 0;
    if (left > 0) {
        m_clickTimer->start(left);
        return;
    }
    if (m_nClickedTimes == 2)
        reportDoubleTap();
    m_nClickedTimes = 0;
}

void CanvasWindow::dragEnterEvent(QDragEnterEvent *event)
{
    // Without acceptance here Qt would not deliver the drop to this window.
    event->acceptProposedAction();
}

QString CanvasWindow::droppedSourceName(const QDropEvent *event) const
{
    const QMimeData *mime = event->mimeData();
    if (!mime)
        return QString();
    if (mime->hasText())
        qDebug() << mime->text();
    QMap<int, QVariant> roles;
    // metaObject() is virtual, so a derived window with its own Q_OBJECT is named here instead of
    // this base.
    const QString where = QLatin1String(metaObject()->className()) + QLatin1String("::dropEvent");
    const QStringList formats = mime->formats();
    for (const QString &format : formats)
        DropData::lastItemRoles(mime->data(format), where, &roles);
    // With no display role read, value() gives an invalid QVariant, which turns into an empty
    // string.
    return roles.value(Qt::DisplayRole).toString();
}
