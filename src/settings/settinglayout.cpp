/*
 * Builds the settings window: a tab widget with the wall, RX, TX, maintenance and software pages,
 * a network card choice in its corner, and a mask and a banner over it. The card choice writes the
 * picked address to the process-wide selectedNicIp(), once while it is built and again when the
 * choice changes. The frame holds no settings of its own; it connects the pages, updates two of
 * them when their tab comes up and leads the lists' rename requests to one dialog. It does not
 * close itself: the exit button ends in signalExit(), and the holder must act on it.
 */
#include "settings/settinglayout.h"

#include "core/globaldata.h"
#include "core/prompt.h"
#include "core/selectednic.h"
#include "settings/moresettingform.h"
#include "settings/rxwidget.h"
#include "settings/txwidget.h"
#include "settings/versionwidget.h"
#include "wallsetup/outputwidget.h"
#include "widgets/statebanner.h"
#include "widgets/maskwidget.h"
#include "widgets/myinputdlg.h"
#include "widgets/closecross.h"
#include "widgets/surfacecolors.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QDebug>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QResizeEvent>
#include <QTabWidget>
#include <QToolButton>

// ---- The card choice ----

NetWorkDevSelWidget::NetWorkDevSelWidget(SettingLayout *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("NetWorkDevSelWidget"));
    resize(255, 56);
    auto *layout = new QHBoxLayout(this);
    layout->setSpacing(7);
    layout->setContentsMargins(0, 0, 20, 0);
    m_button = new QPushButton(this);
    m_button->setObjectName(QStringLiteral("pushButton"));
    m_button->setMinimumSize(30, 30);
    m_button->setIcon(QIcon(QStringLiteral(":/Resources/img/icon/sys-setting-1.png")));
    layout->addWidget(m_button);
    auto *label = new QLabel(tr("选择本地通信网卡："), this);
    label->setObjectName(QStringLiteral("label"));
    label->setMinimumSize(100, 30);
    layout->addWidget(label);
    m_combo = new QComboBox(this);
    m_combo->setObjectName(QStringLiteral("comboBox"));
    m_combo->setMinimumHeight(30);
    layout->addWidget(m_combo);

    // Filled and preset before the connect below, so building the list does not run
    // onCurrentIndexChanged(); the constructor stores the address itself.
    fillAdapterList();
    // An earlier choice holds while it is still listed; the remembered address stays
    // even when it is not.
    const QString remembered = selectedNicIp();
    if (!remembered.isEmpty()) {
        // For an address no longer listed findText() gives -1 and the combo stays on its first
        // item, so the text shown and selectedNicIp() can differ until another item is picked.
        const int at = m_combo->findText(remembered);
        if (at >= 0)
            m_combo->setCurrentIndex(at);
        setSelectedNicIp(remembered);
    } else {
        // The first item added became the current one, so the first address is the default. With
        // no address listed the text is empty, and so is the stored choice.
        setSelectedNicIp(m_combo->currentText());
    }
    m_button->hide();
    connect(m_combo, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &NetWorkDevSelWidget::onCurrentIndexChanged);
    connect(m_button, &QPushButton::clicked, this, &NetWorkDevSelWidget::signalBtnClicked);
}

void NetWorkDevSelWidget::fillAdapterList()
{
    QStringList ips;
    GlobalData::instance()->getLocalIpList(ips);
    for (const QString &ip : ips) {
        qInfo().noquote() << QStringLiteral("NetWorkDevSelWidget: %1").arg(QHostAddress(ip).toIPv4Address());
        m_combo->addItem(ip);
    }
}

// The item text is the address itself, so the index is not needed. The address is stored before
// the signal goes out, so a receiver that reads selectedNicIp() gets the new one.
void NetWorkDevSelWidget::onCurrentIndexChanged(int index)
{
    Q_UNUSED(index)
    const QString ip = m_combo->currentText();
    setSelectedNicIp(ip);
    emit signalCurrentIndexChanged();
}

// ---- The frame ----

SettingLayout::SettingLayout(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("SettingLayout"));
    // The style sheet picks the frame's colours by this property.
    setProperty("class", QStringLiteral("SettingLayout"));
    resize(715, 480);
    setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 20, 0);
    top->addStretch(1);
    m_exit = new QToolButton(this);
    m_exit->setObjectName(QStringLiteral("exitBtn"));
    // The frame is one of the dark panels; the cross sits on a face of that colour.
    setCloseCross(m_exit, kDarkPanelColor);
    m_exit->setIconSize(QSize(36, 36));
    // The cast cuts the fraction: a ratio of 1.25 gives 60 pixels, 1.33 gives 63. The icon size
    // above does not scale.
    const int side = int(48 * GlobalData::instance()->sizeRatio());
    m_exit->setFixedSize(side, side);
    top->addWidget(m_exit);
    // The cross's way out on the keyboard too.
    closeOnEscape(this, m_exit);
    layout->addLayout(top);

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("tabWidget"));
    m_tabs->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    layout->addWidget(m_tabs, 1);

    m_wallList = new OutputWidget(m_tabs);
    m_tabs->addTab(m_wallList, tr("屏组管理"));
    // Labels shown as they stand in every language.
    m_decoderList = new RXWidget(m_tabs);
    m_tabs->addTab(m_decoderList, QStringLiteral("RX"));
    m_encoderList = new TXWidget(m_tabs);
    m_tabs->addTab(m_encoderList, QStringLiteral("TX"));
    m_maintenance = new MoreSettingForm(m_tabs);
    m_tabs->addTab(m_maintenance, tr("高级设置"));
    m_software = new VersionWidget(m_tabs);
    m_tabs->addTab(m_software, tr("软件管理"));

    m_nicSelector = new NetWorkDevSelWidget(this);
    m_tabs->setCornerWidget(m_nicSelector, Qt::TopRightCorner);

    // Not part of the layout, so nothing sizes it until onMaskChange() does.
    m_mask = new MaskWidget(this);
    m_mask->hide();
    // The window covers the page's banner: it says the same itself, and its lists fill in
    // once the file lets them be read.
    (new StateBanner(this))->followDatabase();

    // Connected after the pages are added: the first addTab() makes its page current and emits
    // currentChanged, which would run the slot before the later pages exist.
    connect(m_tabs, &QTabWidget::currentChanged, this, &SettingLayout::onCurrentIndexChange);
    connect(m_exit, &QToolButton::clicked, this, &SettingLayout::onCanelClicked);
    connect(m_wallList, &OutputWidget::signalRename, this, &SettingLayout::onWallRename);
    connect(m_decoderList, &RXWidget::signalRename, this, &SettingLayout::onRxRename);
    connect(m_encoderList, &TXWidget::signalRename, this, &SettingLayout::onTxRename);
    connect(this, &SettingLayout::signalRenameWall, m_wallList, &OutputWidget::onRename);
    connect(this, &SettingLayout::signalRenameRX, m_decoderList, &RXWidget::onRename);
    connect(this, &SettingLayout::signalRenameTX, m_encoderList, &TXWidget::onRename);
}

SystemSettingForm *SettingLayout::systemSettings() const
{
    return m_software->systemSettings();
}

void SettingLayout::onCanelClicked()
{
    emit signalExit();
}

// Compares page pointers, not tab numbers, so the tabs can be reordered without a change here. An
// index of -1 gives a null page, which matches neither branch.
void SettingLayout::onCurrentIndexChange(int index)
{
    qDebug() << "SettingLayout::onCurrentIndexChange" << index;
    QWidget *page = m_tabs->widget(index);
    if (page == m_maintenance)
        m_maintenance->closeSubPages();
    else if (page == m_software)
        m_software->refresh();
}

void SettingLayout::onMaskChange(int status)
{
    if (status == 0) {
        m_mask->hide();
        return;
    }
    // The size is taken at this moment; another call with a non-zero status fits the mask to the
    // current frame. raise() is needed because the banner is a sibling created after the mask.
    m_mask->setGeometry(0, 0, width(), height());
    m_mask->show();
    m_mask->raise();
}

// Shared by the three rename slots, which pass on just the name. The dialog lives on the stack and
// is read after exec() returns. Testing isSubmitted() before the text keeps a cancelled dialog
// with an empty field from raising the message.
void SettingLayout::askNewName(const QString &oldName)
{
    MyInputDlg dialog(this);
    dialog.setInputInfo(tr("重命名"), tr("新名称"), QLineEdit::Normal, oldName);
    // OK and cancel both accept the input dialog; isSubmitted tells them apart.
    if (Prompt::current()->exec(&dialog) == QDialog::Accepted && dialog.isSubmitted() && dialog.text().isEmpty())
        GlobalData::instance()->showInformation(tr("提示"), tr("名称不能为空"), QMessageBox::Ok);
}

void SettingLayout::onWallRename(int wallId, int unused, QString name)
{
    Q_UNUSED(wallId)
    Q_UNUSED(unused)
    askNewName(name);
}

void SettingLayout::onRxRename(QString ip, QString name)
{
    Q_UNUSED(ip)
    askNewName(name);
}

void SettingLayout::onTxRename(QString id, QString name)
{
    Q_UNUSED(id)
    askNewName(name);
}

// Only logs the size; the tabs and the exit button follow through the layout.
void SettingLayout::resizeEvent(QResizeEvent *event)
{
    qDebug() << "SettingLayout::resizeEvent" << event->size();
    QFrame::resizeEvent(event);
}
