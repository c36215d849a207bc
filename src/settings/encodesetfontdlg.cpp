/*
 * Lets the user place a text caption on an encoder's picture next to a preview of its stream. A
 * submission checks the fields, draws the text once, writes a bitmap and a position file per
 * channel and queues them on the file sender. That sender's first report either starts a delay,
 * after which the control sender tells the encoder to apply the caption, or ends the attempt. The
 * current address is shared by the preview, both senders and the saved entry. The busy box stays
 * open from the click until one of these paths closes it.
 */
#include "settings/encodesetfontdlg.h"

#include "base/crypto.h"
#include "core/globaldata.h"
#include "core/prompt.h"
#include "net/devmantainthread.h"
#include "net/nodecommand.h"
#include "preview/videoclientmanager.h"
#include "preview/videoview.h"
#include "preview/videoviewfactory.h"
#include "settings/encodercaption.h"
#include "wallsetup/creattextbmp.h"
#include "widgets/progressdialog.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QSaveFile>
#include <QVBoxLayout>
#include <QtDebug>

namespace {

constexpr int kPreviewPort = 9705;
constexpr int kSourceType = 1;
constexpr int kStreamType = 2;
constexpr bool kViaServer = false;

// One value for all dialogs. The delay is read when an upload is reported, so a change also
// reaches a dialog that is already open.
EncodeCaptionTiming g_timing;

// startPreview and stopPreview both pass the hash of this text, so they have to build it here,
// from the same address, for a stop to match its start.
QString streamAddress(const QString &ip)
{
    return QStringLiteral("%1:%2/channel=%3/stream=0").arg(ip).arg(kPreviewPort).arg(0);
}

void inform(const QString &text)
{
    GlobalData::instance()->showInformation(EncodeSetFontDlg::tr("提示"), text, QMessageBox::Ok);
}

QLabel *formLabel(QWidget *parent, const char *name, const QString &text)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setStyleSheet(QStringLiteral("color:#ffffff;"));
    return label;
}

QLineEdit *formEdit(QWidget *parent, const char *name)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setMaximumHeight(28);
    return edit;
}

QPushButton *formButton(QWidget *parent, const char *name, const QString &text)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setMinimumHeight(32);
    return button;
}

} // namespace

const char *EncodeSetFontDlg::fontFolder()
{
    return "./Resources/data/assets/fonts/";
}

const char *EncodeSetFontDlg::settingsFile()
{
    return "./osd.json";
}

EncodeCaptionTiming EncodeSetFontDlg::timing()
{
    return g_timing;
}

void EncodeSetFontDlg::setTiming(const EncodeCaptionTiming &timing)
{
    g_timing = timing;
}

// The order matters: the form comes first because the later steps fill its widgets, the font list
// is loaded before the settings select an entry in it, and the address box is connected last so
// that filling it does not run the change slot.
EncodeSetFontDlg::EncodeSetFontDlg(QString nodeIp, QWidget *parent) : QDialog(parent), m_nodeIp(std::move(nodeIp))
{
    setObjectName(QStringLiteral("EncodeSetFontDlg"));
    buildForm();
    setWindowTitle(tr("OSD设置"));

    m_view = VideoViewFactory::create(m_previewHolder);
    m_previewHolder->layout()->addWidget(m_view->widget());

    // The address is both the label and the item's data; the code reads it back from the data.
    m_ipBox->addItem(m_nodeIp, m_nodeIp);
    if (m_ipBox->count() > 0) {
        m_currentIp = m_ipBox->itemData(0, Qt::UserRole).toString();
        m_ipBox->setCurrentIndex(0);
        m_currentIndex = 0;
        startPreview(m_currentIp);
    }

    loadFontList();

    // Both senders and the busy box are created without a parent, so the destructor has to delete
    // them.
    m_fileSender = new DevMantainThread;
    m_fileSender->setFinishWhenEmpty(1);
    m_ctrlSender = new DevMantainThread;
    m_ctrlSender->setFinishWhenEmpty(1);
    m_busy = new ProgressDialog;
    m_busy->hide();
    m_applyTimer.setSingleShot(true);

    applyOsdConfig();

    for (QLabel *label : m_rangeLabels)
        label->setText(tr("≤200"));
    // Buttons reach their slots queued, so a click never runs inside another slot.
    connect(findChild<QPushButton *>(QStringLiteral("SubMitBtn")), &QPushButton::clicked, this,
            &EncodeSetFontDlg::onSubmitClicked, Qt::QueuedConnection);
    // Buttons without a member are looked up by the object name given in buildForm. Renaming one
    // there makes findChild return null, and the click then reaches nothing.
    connect(findChild<QPushButton *>(QStringLiteral("clearOSDBtn")), &QPushButton::clicked, this,
            &EncodeSetFontDlg::onClearClicked, Qt::QueuedConnection);
    connect(findChild<QPushButton *>(QStringLiteral("showBtn")), &QPushButton::clicked, this,
            &EncodeSetFontDlg::onShowClicked, Qt::QueuedConnection);
    connect(findChild<QPushButton *>(QStringLiteral("hideBtn")), &QPushButton::clicked, this,
            &EncodeSetFontDlg::onHideClicked, Qt::QueuedConnection);
    connect(m_transBtn, &QPushButton::clicked, this, &EncodeSetFontDlg::onTransparentBg, Qt::QueuedConnection);
    connect(m_textColorBtn, &QPushButton::clicked, this, &EncodeSetFontDlg::onColorBtnClicked, Qt::QueuedConnection);
    connect(m_bgColorBtn, &QPushButton::clicked, this, &EncodeSetFontDlg::onColorBtnClicked1, Qt::QueuedConnection);
    // Unlike the others, this button is connected directly, to the dialog's own reject.
    connect(findChild<QPushButton *>(QStringLiteral("CanncelBtn")), &QPushButton::clicked, this,
            &QDialog::reject);
    connect(m_ipBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &EncodeSetFontDlg::onCurrentIndexChanged);
    // The encoder needs the whole delay before the apply: a coarse timer may end it early.
    m_applyTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_applyTimer, &QTimer::timeout, this, &EncodeSetFontDlg::onTimeout);

    m_transparent = false;
    m_transBtn->setText(tr("背景透明"));
    m_transLabel->setText(tr("背景不透明"));
}

EncodeSetFontDlg::~EncodeSetFontDlg()
{
    // The timer goes first, so no apply request can start while the senders are being taken down.
    // The preview is stopped next, with the address it was started with, and both senders are
    // stopped before either is deleted.
    m_applyTimer.stop();
    m_applyTimer.disconnect();
    stopPreview(m_currentIp);
    m_ctrlSender->StopThread();
    qDebug() << "devTcpServer1->StopThread";
    m_fileSender->StopThread();
    qDebug() << "devTcpServer->StopThread";
    delete m_ctrlSender;
    qDebug() << "delete devTcpServer1";
    delete m_fileSender;
    qDebug() << "delete devTcpServer";
    m_busy->stopAnimation();
    delete m_busy;
}

void EncodeSetFontDlg::buildForm()
{
    // Minimum and maximum height are both 464, so the user can change only the width, between 750
    // and 1200.
    resize(1064, 464);
    setMinimumSize(750, 464);
    setMaximumSize(1200, 464);
    setStyleSheet(QStringLiteral("QDialog{background:rgba(5, 96, 136, 255);}"));

    // The container is a plain child in no layout of the dialog; its place is set by hand below
    // and again on every resize.
    m_container = new QWidget(this);
    m_container->setObjectName(QStringLiteral("widget_3"));
    auto *outer = new QVBoxLayout(m_container);

    m_ipBox = new QComboBox(m_container);
    m_ipBox->setObjectName(QStringLiteral("comboBox"));
    m_ipBox->setMinimumHeight(28);
    outer->addWidget(m_ipBox);

    auto *middle = new QHBoxLayout;
    m_previewHolder = new QWidget(m_container);
    m_previewHolder->setObjectName(QStringLiteral("widget"));
    m_previewHolder->setMinimumSize(240, 180);
    auto *previewLayout = new QHBoxLayout(m_previewHolder);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    middle->addWidget(m_previewHolder, 1);

    auto *fields = new QWidget(m_container);
    fields->setObjectName(QStringLiteral("widget_2"));
    fields->setStyleSheet(QStringLiteral("QWidget#widget_2{ border:1px solid #a0a0a0;};"));
    auto *grid = new QGridLayout(fields);
    m_textEdit = formEdit(fields, "lineEdit");
    m_xEdit = formEdit(fields, "lineEdit_2");
    m_yEdit = formEdit(fields, "lineEdit_3");
    m_fontBox = new QComboBox(fields);
    m_fontBox->setObjectName(QStringLiteral("m_fontSelBox"));
    m_fontBox->setFixedHeight(32);
    m_widthEdit = formEdit(fields, "lineEdit_4");
    m_heightEdit = formEdit(fields, "lineEdit_5");
    m_textColorBtn = formButton(fields, "pushButton", QString());
    m_textColorBtn->setMinimumHeight(38);
    m_bgColorBtn = formButton(fields, "pushButton_2", QString());
    m_bgColorBtn->setMinimumHeight(38);
    m_transLabel = formLabel(fields, "label_10", QString());
    // The order is x, y, width, height. The grid below relies on it when it puts the labels beside
    // their edits in rows 1, 2, 4 and 5.
    const char *rangeNames[] = {"x_limited_label", "y_limited_label", "w_limited_label", "h_limited_label"};
    for (int i = 0; i < 4; ++i)
        m_rangeLabels[i] = formLabel(fields, rangeNames[i], QString());

    grid->addWidget(formLabel(fields, "label", tr("OSD文字")), 0, 0);
    grid->addWidget(m_textEdit, 0, 1, 1, 2);
    grid->addWidget(formLabel(fields, "label_2", tr("X坐标")), 1, 0);
    grid->addWidget(m_xEdit, 1, 1);
    grid->addWidget(m_rangeLabels[0], 1, 2);
    grid->addWidget(formLabel(fields, "label_3", tr("Y坐标")), 2, 0);
    grid->addWidget(m_yEdit, 2, 1);
    grid->addWidget(m_rangeLabels[1], 2, 2);
    grid->addWidget(formLabel(fields, "label_4", tr("字体选择")), 3, 0);
    grid->addWidget(m_fontBox, 3, 1, 1, 2);
    grid->addWidget(formLabel(fields, "label_5", tr("字体宽")), 4, 0);
    grid->addWidget(m_widthEdit, 4, 1);
    grid->addWidget(m_rangeLabels[2], 4, 2);
    grid->addWidget(formLabel(fields, "label_6", tr("字体高")), 5, 0);
    grid->addWidget(m_heightEdit, 5, 1);
    grid->addWidget(m_rangeLabels[3], 5, 2);
    grid->addWidget(formLabel(fields, "label_7", tr("字体颜色")), 6, 0);
    grid->addWidget(m_textColorBtn, 6, 1, 1, 2);
    grid->addWidget(formLabel(fields, "label_8", tr("背景色")), 7, 0);
    grid->addWidget(m_bgColorBtn, 7, 1, 1, 2);
    grid->addWidget(formLabel(fields, "label_9", tr("背景透明状态")), 8, 0);
    grid->addWidget(m_transLabel, 8, 1, 1, 2);
    middle->addWidget(fields, 1);
    outer->addLayout(middle, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(formButton(m_container, "SubMitBtn", tr("开  启")));
    buttons->addWidget(formButton(m_container, "clearOSDBtn", tr("关  闭")));
    m_transBtn = formButton(m_container, "bTransBgBtn", QString());
    buttons->addWidget(m_transBtn);
    buttons->addWidget(formButton(m_container, "showBtn", tr("显示")));
    buttons->addWidget(formButton(m_container, "hideBtn", tr("隐藏")));
    buttons->addWidget(formButton(m_container, "CanncelBtn", tr("退  出")));
    outer->addLayout(buttons);
    // Half of the spare space goes to each side. In a dialog narrower than the container the
    // offset turns negative and both sides are cut equally.
    m_container->setGeometry((width() - kContainerWidth) / 2, (height() - kContainerHeight) / 2, kContainerWidth,
                             kContainerHeight);
}

// Repeats the centring from buildForm, since no layout does it. The resize call in buildForm comes
// before the container exists, but Qt holds back the resize event of a hidden widget until it is
// shown.
void EncodeSetFontDlg::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    m_container->setGeometry((width() - kContainerWidth) / 2, (height() - kContainerHeight) / 2, kContainerWidth,
                             kContainerHeight);
}

void EncodeSetFontDlg::startPreview(const QString &ip)
{
    const QString address = streamAddress(ip);
    VideoClientManager::instance()->startVideo(m_view, ip, md5Hex(address), kSourceType, address, kStreamType,
                                               kViaServer);
}

void EncodeSetFontDlg::stopPreview(const QString &ip)
{
    // An empty address is the state before any preview was started, so there is nothing to stop.
    if (ip.isEmpty())
        return;
    VideoClientManager::instance()->stopVideo(m_view, ip, md5Hex(streamAddress(ip)), kSourceType, kStreamType,
                                              kViaServer);
}

void EncodeSetFontDlg::loadFontList()
{
    QFile ini(QString::fromLatin1(fontFolder()) + QStringLiteral("font.ini"));
    // Without font.ini the box stays empty, and a submission then passes an empty font path to the
    // renderer.
    if (!ini.open(QIODevice::ReadOnly))
        return;
    const auto entries = EncoderCaption::parseFontList(ini.readAll(), QString::fromLatin1(fontFolder()));
    // The label is translated under the context in which the names are marked for translation; the
    // item's data keeps the file path, which is what a submission uses.
    for (const EncoderCaption::FontEntry &entry : entries)
        m_fontBox->addItem(QCoreApplication::translate("EncodeSetFontDlg", entry.name.toUtf8().constData()), entry.path);
}

// The alpha is written on the same 0 to 255 scale as the colours, so opaque red becomes rgba(255,
// 0, 0, 255).
void EncodeSetFontDlg::restyle(QPushButton *button, const QColor &color)
{
    button->setStyleSheet(QStringLiteral("QPushButton{background-color:")
                          + QStringLiteral("rgba(%1, %2, %3, %4)")
                                .arg(color.red())
                                .arg(color.green())
                                .arg(color.blue())
                                .arg(color.alpha())
                          + QStringLiteral(";}"));
}

// Fills the form from the saved entry. Without one, position and font size take the literals
// below, while text, colours and font index come from the defaults of the Settings struct, which
// loadSettings leaves untouched when it returns false.
void EncodeSetFontDlg::applyOsdConfig()
{
    EncoderCaption::Settings settings;
    if (EncoderCaption::loadSettings(QString::fromLatin1(settingsFile()), m_nodeIp, &settings)) {
        m_xEdit->setText(QString::number(settings.x));
        m_yEdit->setText(QString::number(settings.y));
        m_widthEdit->setText(QString::number(settings.width));
        m_heightEdit->setText(QString::number(settings.height));
    } else {
        m_xEdit->setText(QStringLiteral("20"));
        m_yEdit->setText(QStringLiteral("20"));
        m_widthEdit->setText(QStringLiteral("26"));
        m_heightEdit->setText(QStringLiteral("30"));
    }
    m_textEdit->setText(settings.text);
    m_textColor = settings.textColor;
    m_bgColor = settings.bgColor;
    restyle(m_textColorBtn, m_textColor);
    restyle(m_bgColorBtn, m_bgColor);
    // The saved value is a position in the list, not a font name, so it selects another font if
    // font.ini changes order. An index past the end leaves nothing selected.
    m_fontBox->setCurrentIndex(settings.fontIndex);
}

// Runs in the window's thread up to the queued uploads and then returns; sendFinish and onTimeout
// carry on from there. A refused form or picture leaves the saved settings as they were, while a
// caption that passes the checks is saved even when none of its files could be queued.
void EncodeSetFontDlg::onSubmitClicked()
{
    using namespace EncoderCaption;
    const QString text = m_textEdit->text();
    const int fontWidth = fieldValue(m_widthEdit->text());
    const int fontHeight = fieldValue(m_heightEdit->text());
    const int x = fieldValue(m_xEdit->text());
    const int y = fieldValue(m_yEdit->text());
    const QString fontFile = m_fontBox->currentData(Qt::UserRole).toString();

    // fieldValue has turned unreadable numbers into 0 by now, so an empty width or height is
    // caught here as being below 16.
    if (checkForm(text, fontWidth, fontHeight, x, y) != Check::Ok) {
        inform(tr("OSD起始坐标或字体宽高不对或文字内容是空的！"));
        return;
    }

    // The busy box has no parent, so its place is worked out in screen coordinates, centred on
    // this dialog.
    const QPoint centre = mapToGlobal(QPoint(width() / 2, height() / 2));
    m_busy->setGeometry(centre.x() - kBusySize / 2, centre.y() - kBusySize / 2, kBusySize, kBusySize);
    // From here on each way out has to call closeBusy, or the box stays on the screen.
    m_busy->startAnimation();
    m_busy->open();

    // The text is measured against the largest caption before any picture is made: a
    // font's numbers can make a short text a picture of hundreds of megabytes.
    CreatTextBmp bitmap;
    const bool made = bitmap.createTextImage(fontFile, QSize(fontWidth, fontHeight), text, m_textColor, m_bgColor,
                                             QSize(kMaxWidth, kMaxHeight));
    const QImage picture = bitmap.image();
    // A picture that was not made counts as too long, and its size is not looked at.
    switch (made ? checkRendered(picture.size(), x, y) : Check::TooLong) {
    case Check::TooLong:
        inform(tr("字幕过长导致无法显示，请字体大小或者文字个数更改！"));
        closeBusy();
        return;
    case Check::BadPosition:
        inform(tr("字幕显示位置出错，请更改字幕显示位置！"));
        closeBusy();
        return;
    default:
        break;
    }

    // Files of an earlier submission go first: a write that fails now must not leave an
    // old caption behind to be uploaded and applied as this one.
    for (int channel = 0; channel < kChannels; ++channel) {
        QFile::remove(QStringLiteral("./") + textFileName(channel));
        QFile::remove(QStringLiteral("./") + infoFileName(channel));
    }
    QStringList written;
    for (int channel = 0; channel < kChannels; ++channel) {
        // Width and height shrink by different factors, for channel 2 by 0.375 and about 0.533, so
        // the scaling has to ignore the aspect ratio to reach exactly this size.
        const QSize size = channelSize(channel, picture.size());
        const QImage scaled =
            channel == 0 ? picture : picture.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        // The two names are added together, only when both files are complete, and the bitmap
        // comes before its position file. A channel that fails does not hold back the others.
        if (writeChannel(channel, scaled))
            written << textFileName(channel) << infoFileName(channel);
    }

    // Connected before the first request: the sender looks at its queue only once this
    // slot has returned, so no report of this batch can come before it.
    bool queued = false;
    for (const QString &name : written) {
        // The attempt is repeated until a file is queued. UniqueConnection makes the repeats
        // harmless, also when the connection of an earlier submission still stands, so one report
        // does not run the slot twice.
        if (!queued)
            connect(m_fileSender, &DevMantainThread::finish, this, &EncodeSetFontDlg::sendFinish,
                    Qt::ConnectionType(Qt::UniqueConnection | Qt::QueuedConnection));
        // queueFile has to stand on the left: with the operands swapped, || would skip the call
        // once one file was queued and only that file would be sent.
        queued = queueFile(name) || queued;
    }
    // With nothing queued no report will come to close the busy box, so the connection is undone
    // and the box closed here.
    if (!queued) {
        disconnect(m_fileSender, &DevMantainThread::finish, this, &EncodeSetFontDlg::sendFinish);
        qWarning() << "EncodeSetFontDlg: no caption file could be written";
        closeBusy();
    }

    Settings settings;
    settings.text = text;
    settings.fontIndex = m_fontBox->currentIndex();
    settings.x = x;
    settings.y = y;
    settings.width = fontWidth;
    settings.height = fontHeight;
    settings.textColor = m_textColor;
    settings.bgColor = m_bgColor;
    // The entry is stored under the address the caption was sent to; a failure is only logged and
    // does not stop the upload.
    if (!saveSettings(QString::fromLatin1(settingsFile()), m_currentIp, settings))
        qWarning() << "EncodeSetFontDlg: osd.json not written";
}

// Leaves either both files of a channel or no bitmap at all, so the caller can treat true as a
// complete pair.
bool EncodeSetFontDlg::writeChannel(int channel, const QImage &picture)
{
    using namespace EncoderCaption;
    const QString textPath = QStringLiteral("./") + textFileName(channel);
    const QString infoPath = QStringLiteral("./") + infoFileName(channel);
    CreatTextBmp().saveBinFile(picture, textPath);
    // The writer reports nothing: a file of the wrong size was not written whole.
    const QFileInfo written(textPath);
    // The file is expected to hold two bytes per pixel: 200 x 26 makes 10400. The product is taken
    // in 64 bits, and a null picture is refused on its own because its expected size of 0 would
    // match an empty file.
    if (picture.isNull() || !written.isFile() || written.size() != qint64(picture.width()) * picture.height() * 2) {
        QFile::remove(textPath);
        qWarning().noquote() << "EncodeSetFontDlg: could not write" << textPath;
        return false;
    }
    // The position comes from the edits again, through the same conversion as in the submission,
    // and is then scaled for the channel.
    const QPoint position = channelPosition(channel, QPoint(fieldValue(m_xEdit->text()), fieldValue(m_yEdit->text())));
    QSaveFile info(infoPath);
    // The size written is that of the scaled picture, so it agrees with the bitmap beside it. If
    // this file fails, the bitmap is removed too, since it is of no use without its position.
    if (!info.open(QIODevice::WriteOnly) || info.write(infoText(position, picture.size())) < 0 || !info.commit()) {
        QFile::remove(textPath);
        qWarning().noquote() << "EncodeSetFontDlg: could not write" << infoPath;
        return false;
    }
    return true;
}

bool EncodeSetFontDlg::queueFile(const QString &fileName)
{
    QFile file(QStringLiteral("./") + fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray request = EncoderCaption::uploadRequest(fileName, file.readAll());
    // The sender is started by the first file that finds it stopped; the files after it join the
    // same run. The address is therefore the one current at that start.
    if (!m_fileSender->isStarted())
        m_fileSender->StartThread(m_currentIp, EncoderCaption::kUploadPort);
    qDebug() << "fontData:" << request.size();
    m_fileSender->addData(request.constData(), request.size(), 0);
    return true;
}

// Reached through the queued connection made by the submission. A failed upload ends the attempt
// without an apply request.
void EncodeSetFontDlg::sendFinish(bool success)
{
    // Only the first report after the submission counts.
    disconnect(m_fileSender, &DevMantainThread::finish, this, &EncodeSetFontDlg::sendFinish);
    if (success) {
        // Starting a timer that is already running begins the delay anew, so a second upload
        // reported in time leads to one apply after the later report. The busy box stays open
        // meanwhile.
        m_applyTimer.start(g_timing.applyDelayMs);
        return;
    }
    qDebug() << "sendFinish error------>\n";
    closeBusy();
}

void EncodeSetFontDlg::onTimeout()
{
    m_applyTimer.stop();
    // The request goes to the address current now, when the delay has ended.
    sendControl(EncoderCaption::kActionApply);
    qDebug() << "finish------>\n";
    closeBusy();
}

// Clearing uploads no files, so it needs neither the delay nor the busy box.
void EncodeSetFontDlg::onClearClicked()
{
    sendControl(EncoderCaption::kActionClear);
}

void EncodeSetFontDlg::sendControl(quint16 action)
{
    // Stopped and started for each request, unlike the file sender, so that StartThread takes the
    // address selected at this moment.
    m_ctrlSender->StopThread();
    m_ctrlSender->StartThread(m_currentIp, EncoderCaption::kControlPort);
    const QByteArray request = EncoderCaption::controlRequest(action);
    m_ctrlSender->addData(request.constData(), request.size(), 0);
}

// The common end of a refused picture, a failed upload and a finished apply.
void EncodeSetFontDlg::closeBusy()
{
    m_busy->close();
    m_busy->stopAnimation();
}

void EncodeSetFontDlg::onShowClicked()
{
    // Showing and hiding go out as JSON commands that differ only in status, 1 or 0. They use
    // neither of the two senders and leave the saved settings alone.
    sendJsonToNode(m_currentIp, QJsonObject{{"cmd", "setosdstatus"}, {"status", 1}});
}

void EncodeSetFontDlg::onHideClicked()
{
    sendJsonToNode(m_currentIp, QJsonObject{{"cmd", "setosdstatus"}, {"status", 0}});
}

void EncodeSetFontDlg::onColorBtnClicked()
{
    const QColor chosen =
        Prompt::current()->chooseColor(m_textColor, tr("设置前景色"), QColorDialog::ShowAlphaChannel);
    // An invalid colour means that nothing was chosen, and the present one stays.
    if (chosen.isValid())
        onColorSelected(chosen);
}

void EncodeSetFontDlg::onColorBtnClicked1()
{
    const QColor chosen = Prompt::current()->chooseColor(m_bgColor, tr("设置背景色"), QColorDialog::ShowAlphaChannel);
    if (chosen.isValid())
        onColorSelected1(chosen);
}

void EncodeSetFontDlg::onColorSelected(QColor clr)
{
    m_textColor = clr;
    restyle(m_textColorBtn, m_textColor);
}

void EncodeSetFontDlg::onColorSelected1(QColor clr)
{
    m_bgColor = clr;
    restyle(m_bgColorBtn, m_bgColor);
    // Only alpha 0 counts as transparent; alpha 1 is still treated as opaque. The button names the
    // state a click would lead to, not the present one.
    m_transparent = clr.alpha() == 0;
    m_transBtn->setText(m_transparent ? tr("背景不透明") : tr("背景透明"));
}

// Switches between alpha 0 and 255 and keeps red, green and blue. A partly transparent background
// is not restored: alpha 128 goes to 0 on the first click and to 255 on the second.
void EncodeSetFontDlg::onTransparentBg()
{
    int alpha = 0;
    if (m_transparent) {
        m_transBtn->setText(tr("背景透明"));
        m_transLabel->setText(tr("不透明"));
        alpha = 255;
    } else {
        m_transBtn->setText(tr("背景不透明"));
        m_transLabel->setText(tr("透明"));
        alpha = 0;
    }
    m_transparent = !m_transparent;
    m_bgColor.setAlpha(alpha);
    // This works out m_transparent again from the new alpha and arrives at the value just set, so
    // the two stay in agreement while the button is recoloured.
    onColorSelected1(m_bgColor);
}

void EncodeSetFontDlg::onCurrentIndexChanged(int index)
{
    if (index == m_currentIndex)
        return;
    // The old stream has to be stopped before m_currentIp is overwritten, because the stop call is
    // built from that address.
    stopPreview(m_currentIp);
    m_currentIp = m_ipBox->itemData(index, Qt::UserRole).toString();
    m_currentIndex = index;
    startPreview(m_currentIp);
    const QSignalBlocker quiet(m_ipBox);
    applyOsdConfig();
}
