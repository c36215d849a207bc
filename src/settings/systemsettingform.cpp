/*
 * Shows and saves the software's settings and exchanges its data with a management node.
 * loadSettings() reads the stored rows away from the form's thread, showSettings() puts them into
 * the controls, and saving writes the controls to UIData. Sending, fetching and replaying data
 * share one busy dialog and m_waiting: the starting slot sets m_waiting before the work begins,
 * then blocks in the dialog's own event loop. The finish slot acts only if m_waiting names its
 * operation, so results nobody waits for are dropped.
 */
#include "settings/systemsettingform.h"

#include "base/helpers.h"
#include "core/globaldata.h"
#include "core/uidata.h"
#include "db/dbmaintenance.h"
#include "db/placetable.h"
#include "db/sysconfigtable.h"
#include "net/setnodewalldatathread.h"
#include "net/synctcpjsondataprocmanager.h"
#include "scenes/pollmanager.h"
#include "widgets/progressdialog.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTextEdit>

#include <cstring>
#include <vector>

namespace {

// Side in pixels of the square busy indicator; the constructor sizes it and setLoadingStatus()
// centres it with the same value.
constexpr int kBusySize = 100;

// One number of an address: 0 to 255 without leading zeros; the first one 1 to 255.
const char kFirstByte[] = R"((25[0-5]|2[0-4]\d|1\d{2}|[1-9]\d|[1-9]))";
// The last alternative covers 0 to 99, so 0 passes here, while the first number of an address may
// not be 0.
const char kOtherByte[] = R"((25[0-5]|2[0-4]\d|1\d{2}|[1-9]?\d))";

QString addressPattern()
{
    const QString first = QString::fromLatin1(kFirstByte);
    const QString other = QString::fromLatin1(kOtherByte);
    return "(" + first + "\\.)(" + other + "\\.){2}" + other;
}

// The box has no parent yet; it gets one when addRow() puts it into the grid. The stretch keeps
// the controls together on the left.
QWidget *row(const QList<QWidget *> &widgets)
{
    auto *box = new QWidget;
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    for (QWidget *w : widgets)
        layout->addWidget(w);
    layout->addStretch(1);
    return box;
}

} // namespace

// Does not ask; the caller must have the operator's consent. The running plans are ended before
// the tables are emptied, and UIData goes back to its defaults last, with the stored data already
// gone.
void clearSoftwareData()
{
    PollManager::instance()->endAllWallPlan();
    DbMaintenance().clearAllData();
    SQLiteDB::OpLogTable().clear();
    UIData::instance()->resetDefaults();
}

bool SystemSettingForm::isManagerIpList(const QString &text)
{
    static const QRegularExpression list(QStringLiteral("^") + addressPattern() + "(," + addressPattern() + ")*$");
    return list.match(text).hasMatch();
}

SystemSettingForm::SystemSettingForm(QWidget *parent) : QWidget(parent)
{
    setWindowTitle(tr("Form"));
    // Must come first: loadSettings() disables a button that is created here.
    buildForm();
    loadSettings();
    // Comes from UIData at once. showSettings() does not touch this field, so addresses typed here
    // survive the reload on each show.
    textEdit->setPlainText(UIData::instance()->getManagerIp());

    // The replay thread and the busy dialog have no parent; the destructor deletes them.
    m_replay = new SetNodeWallDataThread;
    // Queued, so the slot runs from the form's event loop even if the signal comes from another
    // thread. While the busy dialog is up, its nested loop delivers it.
    connect(m_replay, &SetNodeWallDataThread::finish, this, &SystemSettingForm::onSetDataFinish, Qt::QueuedConnection);
    m_busy = new ProgressDialog;
    m_busy->setSize(kBusySize, kBusySize);
    m_busy->setModal(true);
    m_busy->hide();

    connect(pushButton, &QPushButton::clicked, this, &SystemSettingForm::onSaveClicked);
    connect(pushButton_2, &QPushButton::clicked, this, &SystemSettingForm::onRestoreData);
    connect(setDataButton, &QPushButton::clicked, this, &SystemSettingForm::onSaveData);
    connect(getDataButton, &QPushButton::clicked, this, &SystemSettingForm::onUploadData);
    connect(allSetButton, &QPushButton::clicked, this, &SystemSettingForm::onSetData);
    // A shared instance: its results also arrive when this form did not start the transfer, and
    // the finish slots sort them out by m_waiting.
    SyncTcpJsonDataProcManager *sync = SyncTcpJsonDataProcManager::instance();
    connect(sync, &SyncTcpJsonDataProcManager::sendDBFileFinish, this, &SystemSettingForm::onSendFileFinish,
            Qt::QueuedConnection);
    connect(sync, &SyncTcpJsonDataProcManager::recvDBFileFinish, this, &SystemSettingForm::onRecvFileFinish,
            Qt::QueuedConnection);
}

SystemSettingForm::~SystemSettingForm()
{
    // The replay's finish() must not reach a form being destroyed.
    disconnect(m_replay, nullptr, this, nullptr);
    delete m_replay;
    m_busy->stopAnimation();
    m_busy->hide();
    delete m_busy;
}

// A hidden row still takes part in loading and saving. Its control carries the stored value from
// showSettings() back to onSaveClicked(), so a hidden control that is not filled would overwrite
// the stored value with its own default.
void SystemSettingForm::addRow(const QString &label, QWidget *control, bool shown)
{
    auto *caption = new QLabel(label, m_group);
    m_grid->addWidget(caption, m_rows, 0, Qt::AlignRight | Qt::AlignVCenter);
    m_grid->addWidget(control, m_rows, 1);
    ++m_rows;
    if (!shown) {
        caption->hide();
        control->hide();
    }
}

void SystemSettingForm::buildForm()
{
    resize(602, 410);
    auto *outer = new QVBoxLayout(this);
    m_group = new QGroupBox(tr("系统设置"), this);
    outer->addWidget(m_group);
    auto *inner = new QVBoxLayout(m_group);
    m_grid = new QGridLayout;
    m_grid->setColumnStretch(1, 1);
    // Attached before the first row is added, so the controls, created without a parent, become
    // children of the group box as they enter the grid.
    inner->addLayout(m_grid);

    nameLabel = new QLabel(GlobalData::instance()->appName());
    nameLabel->setObjectName("nameLabel");
    addRow(tr("软件名称"), nameLabel, false);
    versionLabel = new QLabel(GlobalData::instance()->version());
    versionLabel->setObjectName("versionLabel");
    addRow(tr("软件版本"), versionLabel, true);
    webAddress = new QLineEdit;
    webAddress->setObjectName("webAddress");
    addRow(tr("web地址"), webAddress, true);

    fontsizeSpinBox = new QSpinBox;
    fontsizeSpinBox->setObjectName("fontsizeSpinBox");
    // A spin box cuts a value outside its range: a stored size of 6 would be shown as 8, and saved
    // as 8.
    fontsizeSpinBox->setRange(8, 999999);
    addRow(tr("字体默认大小:"), fontsizeSpinBox, false);
    // The three window counts stand in reverse: spinBox_3 holds number 2, spinBox_2 number 1 and
    // spinBox number 0.
    spinBox_3 = new QSpinBox;
    spinBox_3->setObjectName("spinBox_3"); // keeps the range 0 to 99
    addRow(tr("预览窗口数:"), spinBox_3, false);
    spinBox_2 = new QSpinBox;
    spinBox_2->setObjectName("spinBox_2");
    spinBox_2->setRange(0, 256);
    addRow(tr("间隔预览窗口数:"), spinBox_2, false);
    spinBox = new QSpinBox;
    spinBox->setObjectName("spinBox");
    spinBox->setRange(0, 1024);
    addRow(tr("实时预览窗口数:"), spinBox, false);

    sourceCheckBox = new QCheckBox(tr("信源"));
    sourceCheckBox->setObjectName("sourceCheckBox");
    windowCheckBox = new QCheckBox(tr("窗口"));
    windowCheckBox->setObjectName("windowCheckBox");
    sceneCheckBox = new QCheckBox(tr("场景"));
    sceneCheckBox->setObjectName("sceneCheckBox");
    addRow(tr("预览模式:"), row({sourceCheckBox, windowCheckBox, sceneCheckBox}), true);

    // The index serves as the stored value, so the item order must stay: 0 no, 1 yes.
    comboBox_3 = new QComboBox;
    comboBox_3->setObjectName("comboBox_3");
    comboBox_3->addItem(tr("否"), 0);
    comboBox_3->addItem(tr("是"), 1);
    addRow(tr("跨Vlan多网卡模式:"), comboBox_3, false);

    // The names do not follow the stored values: searchModeButton is 0 for both ways,
    // searchModeButton_3 is 1 for multicast and searchModeButton_2 is 2 for broadcast.
    searchModeButton = new QRadioButton(tr("组播和广播"));
    searchModeButton->setObjectName("searchModeButton");
    searchModeButton_3 = new QRadioButton(tr("组播"));
    searchModeButton_3->setObjectName("searchModeButton_3");
    searchModeButton_2 = new QRadioButton(tr("广播"));
    searchModeButton_2->setObjectName("searchModeButton_2");
    addRow(tr("当前搜索模式: "), row({searchModeButton, searchModeButton_3, searchModeButton_2}), false);

    sceneCallModeButton = new QRadioButton(tr("快速"));
    sceneCallModeButton->setObjectName("sceneCallModeButton");
    sceneCallModeButton_2 = new QRadioButton(tr("预览"));
    sceneCallModeButton_2->setObjectName("sceneCallModeButton_2");
    addRow(tr("场景调用模式: "), row({sceneCallModeButton, sceneCallModeButton_2}), true);

    wallNodeGridButton = new QRadioButton(tr("隐藏"));
    wallNodeGridButton->setObjectName("wallNodeGridButton");
    wallNodeGridButton_2 = new QRadioButton(tr("显示"));
    wallNodeGridButton_2->setObjectName("wallNodeGridButton_2");
    addRow(tr("屏组节点边界: "), row({wallNodeGridButton, wallNodeGridButton_2}), true);

    textEdit = new QTextEdit;
    textEdit->setObjectName("textEdit");
    textEdit->setFixedHeight(72);
    textEdit->setAcceptRichText(false);
    addRow(tr("管理IP: "), textEdit, true);

    for (const QList<QRadioButton *> &buttons :
         {QList<QRadioButton *>{searchModeButton, searchModeButton_3, searchModeButton_2},
          QList<QRadioButton *>{sceneCallModeButton, sceneCallModeButton_2},
          QList<QRadioButton *>{wallNodeGridButton, wallNodeGridButton_2}}) {
        // One group for each setting, so a choice in one row leaves the others alone whatever
        // parents the buttons have. The groups are exclusive, which lets showSettings() check one
        // button without clearing the rest.
        auto *group = new QButtonGroup(this);
        for (QRadioButton *b : buttons)
            group->addButton(b);
    }

    setDataButton = new QPushButton(tr("下发数据"));
    setDataButton->setObjectName("setDataButton");
    getDataButton = new QPushButton(tr("获取数据"));
    getDataButton->setObjectName("getDataButton");
    auto *first = new QHBoxLayout;
    first->addStretch(1);
    first->addWidget(setDataButton);
    first->addWidget(getDataButton);
    inner->addLayout(first);

    allSetButton = new QPushButton(tr("一键配置"));
    allSetButton->setObjectName("allSetButton");
    allSetButton->hide();
    pushButton_2 = new QPushButton(tr("重置软件设置"));
    pushButton_2->setObjectName("pushButton_2");
    pushButton = new QPushButton(tr("保存"));
    pushButton->setObjectName("pushButton");
    auto *second = new QHBoxLayout;
    second->addStretch(1);
    second->addWidget(allSetButton);
    second->addWidget(pushButton_2);
    second->addWidget(pushButton);
    inner->addLayout(second);
    inner->addStretch(1);
}

void SystemSettingForm::loadSettings()
{
    // Read on the database thread after the writes queued before, so a file another
    // program holds delays the read instead of showing the defaults; "保存" waits for the
    // values, or it would store what was never read.
    pushButton->setEnabled(false);
    // The first function runs on the database thread and must not touch the form, so it captures
    // nothing. The widgets are changed in the second, which gets the rows read.
    m_read.read<std::vector<SysConfigInfo>>(
        [](std::vector<SysConfigInfo> &rows) { SQLiteDB::SysConfigTable().getList("sys_setting", rows); },
        [this](std::vector<SysConfigInfo> &rows) {
            showSettings(rows);
            pushButton->setEnabled(true);
        },
        QStringLiteral("the system settings"));
}

// Starts from defaults and overwrites those whose key is found, so a missing row leaves its
// default: an empty table shows 16, 24 and 32 windows and the three previews on. Unknown keys are
// skipped, and of two rows with the same key the later wins. The node border choice comes from
// UIData, not from the rows.
void SystemSettingForm::showSettings(const std::vector<SysConfigInfo> &rows)
{
    int window0 = 16, window1 = 24, window2 = 32;
    int sourcePreview = 1, windowPreview = 1, scenePreview = 1;
    int vlanMode = 0, searchMode = 0, sceneCallMode = 0, fontSize = 12;
    QString webUrl;
    const struct
    {
        const char *key;
        int *value;
    } numbers[] = {{"max_window_video_num_0", &window0}, {"max_window_video_num_1", &window1},
                   {"max_window_video_num_2", &window2}, {"source_preview_val", &sourcePreview},
                   {"window_preview_val", &windowPreview}, {"scene_preview_val", &scenePreview},
                   {"vlan_mode", &vlanMode},            {"search_mode", &searchMode},
                   {"scene_call_mode", &sceneCallMode},  {"system_fontsize", &fontSize}};

    for (const SysConfigInfo &r : rows) {
        // Key and value are fixed arrays that may be full without a closing zero, so the length is
        // bounded by the array size.
        const QByteArray key(r.key, int(strnlen(r.key, sizeof r.key)));
        const QByteArray value(r.value, int(strnlen(r.value, sizeof r.value)));
        // The one text among the settings; it must not go through the number conversion below.
        if (key == "web_url") {
            webUrl = QString::fromUtf8(value);
            continue;
        }
        for (const auto &n : numbers)
            if (key == n.key)
                *n.value = UIData::toIntSetting(value);
    }

    spinBox->setValue(window0);
    spinBox_2->setValue(window1);
    spinBox_3->setValue(window2);
    // Only 1 checks a box. A stored 2 shows it unchecked, and the next save writes 0.
    sourceCheckBox->setChecked(sourcePreview == 1);
    windowCheckBox->setChecked(windowPreview == 1);
    sceneCheckBox->setChecked(scenePreview == 1);
    comboBox_3->setCurrentIndex(vlanMode);
    // A value other than 0 and 2 falls to multicast: a stored 3 is shown as that and saved as 1.
    if (searchMode == 0)
        searchModeButton->setChecked(true);
    else if (searchMode == 2)
        searchModeButton_2->setChecked(true);
    else
        searchModeButton_3->setChecked(true);
    (sceneCallMode == 0 ? sceneCallModeButton : sceneCallModeButton_2)->setChecked(true);
    (UIData::instance()->getShowWallNodeGrid() ? wallNodeGridButton_2 : wallNodeGridButton)->setChecked(true);
    webAddress->setText(webUrl);
    fontsizeSpinBox->setValue(fontSize);
}

// Each show reads the table anew, which replaces unsaved edits in the controls that showSettings()
// fills.
void SystemSettingForm::showEvent(QShowEvent *event)
{
    loadSettings();
    QWidget::showEvent(event);
}

// Enter answers yes and Escape no; a result other than Yes counts as a refusal.
bool SystemSettingForm::ask(const QString &question)
{
    return GlobalData::instance()->showMessageBox(tr("提示"), question, QMessageBox::Yes | QMessageBox::Default,
                                                  QMessageBox::No | QMessageBox::Escape) == QMessageBox::Yes;
}

void SystemSettingForm::inform(const QString &text)
{
    GlobalData::instance()->showInformation(tr("提示"), text, QMessageBox::Ok);
}

void SystemSettingForm::onSaveClicked()
{
    const QString ips = textEdit->toPlainText();
    // Tested before the first setter, so a refused list leaves the other settings unsaved as well.
    // An empty field is allowed and clears the list.
    if (!ips.isEmpty() && !isManagerIpList(ips)) {
        inform(tr("设置的管理IP不合法,请设置合法的IP,多个IP请用,隔开"));
        return;
    }
    UIData *ui = UIData::instance();
    ui->setManagerIp(ips);
    ui->setMaxWindowVideoNum(0, spinBox->value());
    ui->setMaxWindowVideoNum(1, spinBox_2->value());
    ui->setMaxWindowVideoNum(2, spinBox_3->value());
    ui->setPreviewVal(0, sourceCheckBox->isChecked() ? 1 : 0);
    ui->setPreviewVal(1, windowCheckBox->isChecked() ? 1 : 0);
    ui->setPreviewVal(2, sceneCheckBox->isChecked() ? 1 : 0);
    ui->setSystemFontsize(fontsizeSpinBox->value());
    ui->setVlanMode(comboBox_3->currentIndex());
    // Must mirror the mapping in showSettings(), or a save without edits would change the mode.
    ui->setSearchMode(searchModeButton->isChecked() ? 0 : searchModeButton_2->isChecked() ? 2 : 1);
    ui->setShowWallNodeGrid(wallNodeGridButton->isChecked() ? 0 : 1);
    ui->setSceneCallMode(sceneCallModeButton->isChecked() ? 0 : 1);
    ui->setWebUrl(webAddress->text());
    // Emitted after the last setter, so a receiver that reads UIData finds the new values.
    emit signalDataChange();
    ui->setDbChanged();
    inform(tr("保存成功"));
}

// A transfer goes to a single node, so the whole text is tested as one address, though a save
// accepts a list. An empty result means the operator has already been told why, and callers just
// return.
QString SystemSettingForm::singleManagerIp()
{
    const QString ip = textEdit->toPlainText();
    if (ip.isEmpty()) {
        inform(tr("管理IP不存在!"));
        return QString();
    }
    if (!isValidIpv4(ip)) {
        inform(tr("管理IP不合法!"));
        return QString();
    }
    return ip;
}

void SystemSettingForm::onSaveData()
{
    // One operation at a time, as the three share the busy dialog and m_waiting.
    if (m_waiting != Waiting::None)
        return;
    if (!ask(tr("请确定管理IP是否正确？此操作将发送配置到管理节点?")))
        return;
    const QString ip = singleManagerIp();
    if (ip.isEmpty())
        return;
    UIData *ui = UIData::instance();
    // The address, the change mark and the version are set before the transfer starts, so it
    // begins from the updated state.
    ui->setManagerIp(ip);
    ui->setDbChanged();
    ui->updateDbVersion();
    SyncTcpJsonDataProcManager *sync = SyncTcpJsonDataProcManager::instance();
    sync->setManagerIps({ip});
    // Set before start(): the finish slot drops a result that m_waiting does not name, and
    // setLoadingStatus() shows nothing while it is None.
    m_waiting = Waiting::Push;
    // The argument picks the direction: 1 sends to the node, 2 in onUploadData() fetches from it.
    sync->start(1);
    // Blocks until the result comes or the dialog is closed, so work that must not wait belongs
    // before it.
    setLoadingStatus(true);
}

// Despite its name this fetches the node's data to this machine. Unlike onSaveData() it neither
// marks the database as changed nor updates its version.
void SystemSettingForm::onUploadData()
{
    if (m_waiting != Waiting::None)
        return;
    if (!ask(tr("请确定管理IP是否正确？此操作将下载管理节点数据到本地?")))
        return;
    const QString ip = singleManagerIp();
    if (ip.isEmpty())
        return;
    UIData::instance()->setManagerIp(ip);
    SyncTcpJsonDataProcManager *sync = SyncTcpJsonDataProcManager::instance();
    sync->setManagerIps({ip});
    m_waiting = Waiting::Fetch;
    sync->start(2);
    setLoadingStatus(true);
}

// Neither asks nor needs a management address; it only starts the replay thread and waits for it.
void SystemSettingForm::onSetData()
{
    if (m_waiting != Waiting::None)
        return;
    m_waiting = Waiting::Replay;
    m_replay->StartThread();
    setLoadingStatus(true);
}

void SystemSettingForm::onSetDataFinish()
{
    if (m_waiting != Waiting::Replay)
        return;
    // The wait ends and the modal busy dialog closes before the message appears, so that dialog
    // does not block the message. The other finish slots keep the same order.
    m_waiting = Waiting::None;
    setLoadingStatus(false);
    inform(tr("设置成功"));
}

void SystemSettingForm::onSendFileFinish(bool ok)
{
    if (m_waiting != Waiting::Push)
        return;
    m_waiting = Waiting::None;
    setLoadingStatus(false);
    inform(ok ? tr("保存成功") : tr("保存失败"));
}

// Code 0 means data was fetched, 99 that both sides have the same version, anything else a
// failure. The settings are reloaded before the connections are made, since those follow the
// fetched address list.
void SystemSettingForm::onRecvFileFinish(int code)
{
    if (m_waiting != Waiting::Fetch)
        return;
    m_waiting = Waiting::None;
    setLoadingStatus(false);
    if (code == 0) {
        inform(tr("获取成功"));
        UIData::instance()->reloadSettings();
        // Every valid address of the fetched list, not only a single one: a list the save
        // accepted would otherwise leave the client without any management node.
        SyncTcpJsonDataProcManager::instance()->connectConfiguredManagers();
    } else if (code == 99) {
        inform(tr("数据版本一样"));
    } else {
        inform(tr("获取失败"));
    }
}

// With true it stays in exec(), whose nested loop delivers the finish slots; they call back with
// false, and reject() then ends that exec().
void SystemSettingForm::setLoadingStatus(bool show)
{
    if (!show) {
        m_busy->stopAnimation();
        m_busy->reject();
        m_busy->hide();
        return;
    }
    // A result that came in before the indicator started has nothing left to close.
    if (m_waiting == Waiting::None)
        return;
    // The dialog is a window of its own and needs screen coordinates. A form of 602x410 with its
    // corner at (300, 200) puts it at (551, 355).
    const QPoint corner = mapToGlobal(QPoint(0, 0));
    m_busy->setGeometry(corner.x() + (width() - kBusySize) / 2, corner.y() + (height() - kBusySize) / 2, kBusySize,
                        kBusySize);
    m_busy->startAnimation();
    m_busy->exec();
    // Closed without a result (the window went away): later results are not waited for.
    m_waiting = Waiting::None;
}

// The question stands here because clearSoftwareData() deletes without asking. The closing message
// tells the operator to restart the program.
void SystemSettingForm::onRestoreData()
{
    if (!ask(tr("此操作将删除该软件所有数据,确定要继续吗?")))
        return;
    clearSoftwareData();
    GlobalData::instance()->slotInformation(tr("提示"), tr("删除成功, 请重启软件"), QMessageBox::Ok);
}
