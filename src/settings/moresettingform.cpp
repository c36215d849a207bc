/*
 * Shows a list of maintenance actions and lays the chosen action's page over it. An entry's id
 * travels from the list item to openPage, which builds the page through createPage, keeps it in
 * m_pages and gives it the menu's size. The back button hides the page at once and signals the
 * menu, which deletes it later. Pages with a check list fill it from the database after they are
 * built, and checkedIps then names the nodes a JSON command goes to.
 */
#include "settings/moresettingform.h"

#include "core/globaldata.h"
#include "core/uidata.h"
#include "db/outputtable.h"
#include "db/sourcetable.h"
#include "db/tableslice.h"
#include "net/nodecommand.h"
#include "settings/logoform.h"
#include "settings/nodeserialform.h"
#include "settings/serialcmdonform.h"
#include "settings/systemsettingform.h"
#include "widgets/lightsurface.h"
#include "widgets/myswitchbutton.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QGroupBox>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QResizeEvent>

#include <cstring>
#include <vector>

namespace {

constexpr int kRowHeight = 60;

// Reads a fixed-size field that may lack a terminating zero: strnlen stops at N, so a char[4]
// filled with "abcd" yields four characters and nothing beyond the array is read. A shorter text
// ends at its first zero byte.
template<std::size_t N>
QString textOf(const char (&field)[N])
{
    return QString::fromUtf8(field, int(strnlen(field, N)));
}

// The menu's arrow; a drawn chevron where the picture is not built in.
QPixmap arrowPixmap()
{
    QPixmap picture(QStringLiteral(":/Resources/img/icon/arrow-right_2.png"));
    if (!picture.isNull())
        return picture.scaled(50, 50, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QPixmap drawn(50, 50);
    drawn.fill(Qt::transparent);
    QPainter p(&drawn);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(150, 150, 150), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // The two ends lie 11 pixels above and below the tip at y = 25, which centres the chevron in
    // the 50 pixel height.
    p.drawPolyline(QPolygon({QPoint(20, 14), QPoint(31, 25), QPoint(20, 36)}));
    return drawn;
}

// Finds the check box inside the widget laid over a row. The result is null for a row without a
// widget or without a check box, so callers test it before use.
QCheckBox *rowCheckBox(QListWidget *list, int row)
{
    QWidget *w = list->itemWidget(list->item(row));
    return w ? w->findChild<QCheckBox *>() : nullptr;
}

} // namespace

// ---- The menu ----

MoreSettingForm::MoreSettingForm(QWidget *parent) : QWidget(parent)
{
    resize(621, 429);
    auto *layout = new QVBoxLayout(this);
    m_list = new QListWidget(this);
    m_list->setObjectName("listWidget");
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSpacing(2);
    layout->addWidget(m_list);

    // Each entry carries its own id, so the order shown here is free and need not follow the enum
    // values.
    const QList<QPair<int, QString>> menu = {{PowerCommands, tr("设置显示开关机指令")},
                                             {SerialPort, tr("设置RS232通信参数")},
                                             {OsdIcon, tr("OSD设置")},
                                             {Reboot, tr("重启设备")},
                                             {FactoryReset, tr("设备重置")}};
    const QPixmap arrow = arrowPixmap();
    for (const auto &entry : menu) {
        auto *item = new QListWidgetItem(m_list);
        // The item has no text and the list does not measure the widget set on it, so the row
        // height must be given here. The width of 0 is no limit, as the list stretches its rows to
        // the viewport.
        item->setSizeHint(QSize(0, kRowHeight));
        item->setData(Qt::UserRole, entry.first);
        auto *rowWidget = new QWidget;
        auto *row = new QHBoxLayout(rowWidget);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(new QLabel(entry.second), 1, Qt::AlignVCenter);
        row->addSpacerItem(new QSpacerItem(20, 10, QSizePolicy::Fixed, QSizePolicy::Fixed));
        auto *icon = new QLabel;
        icon->setFixedSize(kRowHeight, kRowHeight);
        icon->setPixmap(arrow);
        row->addWidget(icon, 0, Qt::AlignVCenter);
        // The list takes ownership of the row widget, which is why it is made without a parent.
        m_list->setItemWidget(item, rowWidget);
    }
    connect(m_list, &QListWidget::itemClicked, this, &MoreSettingForm::onItemClicked, Qt::QueuedConnection);
}

QWidget *MoreSettingForm::subPage(int id) const
{
    // The range test guards the six-slot array; Restore (6) has no page and gives null. A slot
    // also reads null once its page has been destroyed, because QPointer clears itself.
    return id >= 0 && id < 6 ? m_pages[id].data() : nullptr;
}

void MoreSettingForm::resizeEvent(QResizeEvent *event)
{
    // openPage sizes a new page from these two values. Until the first resize event they hold the
    // defaults from the class, which match the resize() in the constructor.
    m_width = event->size().width();
    m_height = event->size().height();
    QWidget::resizeEvent(event);
}

void MoreSettingForm::onItemClicked(QListWidgetItem *item)
{
    if (!item)
        return;
    const int id = item->data(Qt::UserRole).toInt();
    // Restore is handled before openPage, whose range test would silently drop its id, as there is
    // no sixth index in m_pages.
    if (id == Restore)
        onRestoreData();
    else
        openPage(id);
}

// Builds a new page as a child of the menu, so it lies over the list and is destroyed with the
// menu at the latest. An id without a page gives null, which openPage takes as nothing to open.
QWidget *MoreSettingForm::createPage(int id)
{
    switch (id) {
    case PowerCommands:
        return new SerialCmdOnForm(this);
    case SerialPort:
        return new NodeSerialForm(this);
    case Logo:
        return new LogoForm(this);
    case OsdIcon:
        return new NodeOSDForm(this);
    case Reboot:
        return new NodeRebootForm(this);
    case FactoryReset:
        return new NodeResetForm(this);
    default:
        return nullptr;
    }
}

void MoreSettingForm::openPage(int id)
{
    if (id < 0 || id >= 6)
        return;
    QWidget *page = createPage(id);
    if (!page)
        return;
    // A page of the same kind still open is replaced rather than reused, so the new one starts
    // with fresh data and no checks left over. deleteLater lets pending events of the old page
    // finish first.
    if (m_pages[id])
        m_pages[id]->deleteLater();
    m_pages[id] = page;
    // The exit signal exists on NodeSubPage, so a page of another type is shown without this
    // connection.
    if (auto *sub = qobject_cast<NodeSubPage *>(page))
        connect(sub, &NodeSubPage::signalExit, this, &MoreSettingForm::onFormExit, Qt::QueuedConnection);
    // The page is not part of the menu's layout, so its size and position are set by hand. A child
    // created after its parent became visible stays hidden until show() is called.
    page->setFixedSize(m_width, m_height);
    page->move(0, 0);
    page->show();
}

void MoreSettingForm::onSetCmdData()
{
    openPage(PowerCommands);
}

void MoreSettingForm::onSetRS232Data()
{
    openPage(SerialPort);
}

// The list built in the constructor has no entry with this id, so the logo page is opened through
// this slot and not by a click on the menu.
void MoreSettingForm::onSetLogoData()
{
    openPage(Logo);
}

void MoreSettingForm::onSetOSDData()
{
    openPage(OsdIcon);
}

void MoreSettingForm::onRebootNode()
{
    openPage(Reboot);
}

void MoreSettingForm::onResetNodeData()
{
    openPage(FactoryReset);
}

void MoreSettingForm::onRestoreData()
{
    // Yes is flagged as the default button and No as the escape button. Any answer other than Yes
    // leaves the data untouched.
    const int answer = GlobalData::instance()->showMessageBox(tr("提示"), tr("此操作将删除该软件所有数据,确定要继续吗?"),
                                                              QMessageBox::Yes | QMessageBox::Default,
                                                              QMessageBox::No | QMessageBox::Escape);
    if (answer != QMessageBox::Yes)
        return;
    clearSoftwareData();
    GlobalData::instance()->showInformation(tr("提示"), tr("删除成功, 请重启软件"), QMessageBox::Ok);
}

void MoreSettingForm::onFormExit()
{
    // sender() is null when the slot is called directly instead of by a signal, and such a call
    // closes nothing.
    if (!sender())
        return;
    for (QPointer<QWidget> &page : m_pages) {
        if (page) {
            page->deleteLater();
            // Deletion waits for the event loop, and until then the QPointer would still point to
            // the page. Clearing the slot now keeps subPage() from handing out a page that is
            // about to go.
            page = nullptr;
            return;
        }
    }
}

void MoreSettingForm::closeSubPages()
{
    for (QPointer<QWidget> &page : m_pages) {
        if (page)
            page->deleteLater();
        page = nullptr;
    }
}

// ---- The shared sub-page frame ----

NodeSubPage::NodeSubPage(MoreSettingForm *parent, const Texts &texts) : QWidget(parent)
{
    markLightSurface(this);
    m_background = QColor(UIData::instance()->getDialogBgColor());
    // A colour name that cannot be parsed gives an invalid QColor; the palette's window colour
    // then stands in, so paintEvent has a colour to fill with.
    if (!m_background.isValid())
        m_background = palette().color(QPalette::Window);

    auto *page = new QVBoxLayout(this);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(10, 0, 10, 0);
    auto *back = new QPushButton(texts.back, this);
    back->setObjectName("backButton");
    back->setFlat(true);
    header->addWidget(back);
    header->addStretch(1);
    auto *title = new QLabel(texts.title, this);
    title->setObjectName("titleLabel");
    header->addWidget(title);
    header->addStretch(1);
    auto *right = new QLabel(this);
    // This empty label balances the back button on the other side, which keeps the title near the
    // middle of the header.
    right->setMinimumWidth(75);
    header->addWidget(right);
    page->addLayout(header);
    connect(back, &QPushButton::clicked, this, &NodeSubPage::onBack, Qt::QueuedConnection);

    auto *body = new QHBoxLayout;
    page->addLayout(body, 1);
    // Without a caption m_checkList stays null, as on the logo page. The methods that use the list
    // test for this: checkedIps then returns an empty list, and addNodeRow and the two select
    // slots do nothing.
    if (!texts.caption.isEmpty()) {
        auto *listBox = new QGroupBox(this);
        auto *left = new QVBoxLayout(listBox);
        auto *buttons = new QHBoxLayout;
        buttons->setSpacing(12);
        buttons->setContentsMargins(10, 0, 10, 0);
        auto *all = new QPushButton(texts.all, listBox);
        all->setObjectName("allButton");
        auto *none = new QPushButton(texts.none, listBox);
        none->setObjectName("noneButton");
        for (QPushButton *b : {all, none}) {
            b->setFlat(true);
            b->setMinimumWidth(120);
            buttons->addWidget(b, 1);
        }
        auto *caption = new QLabel(texts.caption, listBox);
        caption->setAlignment(Qt::AlignCenter);
        buttons->addWidget(caption, 2);
        left->addLayout(buttons);
        m_checkList = new QListWidget(listBox);
        m_checkList->setObjectName("checkList");
        left->addWidget(m_checkList);
        body->addWidget(listBox, 1);
        connect(all, &QPushButton::clicked, this, &NodeSubPage::onAllSelect, Qt::QueuedConnection);
        connect(none, &QPushButton::clicked, this, &NodeSubPage::onNoSelect, Qt::QueuedConnection);
    }
    auto *controlBox = new QGroupBox(this);
    auto *outer = new QVBoxLayout(controlBox);
    // Equal stretches above and below keep the controls vertically centred. m_controls between
    // them is ready when this constructor ends, so subclass constructors can add to it straight
    // away.
    outer->addStretch(1);
    m_controls = new QVBoxLayout;
    outer->addLayout(m_controls);
    outer->addStretch(1);
    body->addWidget(controlBox, 1);
}

void NodeSubPage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // A child widget does not fill its own background by default, so without this the menu list
    // below would show through the page.
    p.fillRect(rect(), m_background);
}

void NodeSubPage::onBack()
{
    // The menu deletes the page only after queued signals have been delivered; hiding it first
    // makes the list reappear without that delay.
    hide();
    emit signalExit();
}

void NodeSubPage::addNodeRow(const QString &name, const QString &ip, QSet<QString> *listedIps)
{
    if (!m_checkList)
        return;
    // Without a set, repeated IPs get a row each. With one, the first row for an IP wins and later
    // ones are dropped, whatever their name.
    if (listedIps) {
        if (listedIps->contains(ip))
            return;
        listedIps->insert(ip);
    }
    auto *item = new QListWidgetItem(m_checkList);
    item->setSizeHint(QSize(0, kRowHeight));
    // The IP is not displayed; it rides on the item, where checkedIps reads it back to address the
    // node.
    item->setData(Qt::UserRole, ip);
    auto *rowWidget = new QWidget;
    auto *row = new QHBoxLayout(rowWidget);
    row->setSpacing(20);
    row->setContentsMargins(5, 3, 5, 3);
    row->addWidget(new QCheckBox);
    row->addWidget(new QLabel(name));
    row->addStretch(1);
    m_checkList->setItemWidget(item, rowWidget);
}

void NodeSubPage::fillDecoders()
{
    fillNodes(false);
}

void NodeSubPage::fillDevices()
{
    fillNodes(true);
}

void NodeSubPage::fillNodes(bool withEncoders)
{
    // Carries the rows from the reading callback to the one that builds the widgets. Keeping them
    // in this struct means the database thread touches no widget and no member of the page.
    struct Nodes
    {
        std::vector<OutputNode> decoders;
        std::vector<SourceInfo> encoders;
    };
    // The read outlives this call, so withEncoders is captured by value. Callers return before any
    // row exists, and a constructor that fills its list must not count on rows being there.
    m_read.read<Nodes>(
        [withEncoders](Nodes &nodes) {
            // As many decoders (and encoders) as the decoder and encoder lists show.
            SQLiteDB::readNodeRows("NodeSubPage", "decoders", nodes.decoders,
                                     [](int limit, std::vector<OutputNode> &rows) {
                                         SQLiteDB::OutputTable().getFirstNodes(limit, rows);
                                     });
            if (withEncoders)
                SQLiteDB::readNodeRows("NodeSubPage", "encoders", nodes.encoders,
                                         [](int limit, std::vector<SourceInfo> &rows) {
                                             SQLiteDB::SourceTable().getFirstEncoders(limit, rows);
                                         });
        },
        [this, withEncoders](Nodes &nodes) {
            // Old rows stay visible until the new ones have arrived. Clearing here, and not when
            // the read is queued, also makes a second fill replace the rows; checks set before are
            // lost with them.
            if (m_checkList)
                m_checkList->clear();
            QSet<QString> listedIps;
            // The set is shared by both loops. With decoders at A, A, B and encoders at B, C, the
            // device list shows A, B, C, while the decoder list, which passes no set, shows A, A,
            // B.
            for (const OutputNode &node : nodes.decoders)
                addNodeRow(textOf(node.name), textOf(node.ip), withEncoders ? &listedIps : nullptr);
            for (const SourceInfo &source : nodes.encoders)
                addNodeRow(textOf(source.name), textOf(source.ip), &listedIps);
        },
        QStringLiteral("the nodes of a maintenance page"));
}

QStringList NodeSubPage::checkedIps() const
{
    QStringList ips;
    if (!m_checkList)
        return ips;
    for (int i = 0; i < m_checkList->count(); ++i) {
        QCheckBox *box = rowCheckBox(m_checkList, i);
        const QString ip = m_checkList->item(i)->data(Qt::UserRole).toString();
        // A row without an IP can be checked but is left out, since there is no address to send a
        // command to.
        if (box && box->checkState() == Qt::Checked && !ip.isEmpty())
            ips << ip;
    }
    return ips;
}

void NodeSubPage::onAllSelect()
{
    // The null test sits in the loop condition, so a page without a check list skips the loop.
    // Rows that arrive after the click are not covered; they start unchecked.
    for (int i = 0; m_checkList && i < m_checkList->count(); ++i)
        if (QCheckBox *box = rowCheckBox(m_checkList, i))
            box->setCheckState(Qt::Checked);
}

void NodeSubPage::onNoSelect()
{
    for (int i = 0; m_checkList && i < m_checkList->count(); ++i)
        if (QCheckBox *box = rowCheckBox(m_checkList, i))
            box->setCheckState(Qt::Unchecked);
}

// ---- The OSD icon page ----

NodeOSDForm::NodeOSDForm(MoreSettingForm *parent)
    : NodeSubPage(parent, {tr("OSD设置"), tr("返回"), tr("RX列表"), tr("全选"), tr("取消")})
{
    fillDecoders();
    auto *row = new QHBoxLayout;
    row->setSpacing(14);
    row->addStretch(1);
    row->addWidget(new QLabel(tr("显示OSD图标"), this));
    m_switch = new MySwitchButton(this);
    m_switch->setObjectName("osdSwitch");
    m_switch->setMinimumSize(120, 28);
    m_switch->setSurfaceColor(background());
    row->addWidget(m_switch);
    row->addStretch(1);
    controls()->addLayout(row);
    connect(m_switch, &MySwitchButton::statusChanged, this, &NodeOSDForm::onShowOSD, Qt::QueuedConnection);
}

// Runs as soon as the switch changes, with no apply step. The command goes to the nodes checked at
// that moment, so checking another row afterwards sends nothing until the switch is moved again.
void NodeOSDForm::onShowOSD(bool bFlag)
{
    QJsonObject command{{"cmd", "setosd2info"}, {"devinfostatus", bFlag ? 1 : 0}};
    for (const QString &ip : checkedIps())
        sendJsonToNode(ip, command);
}

// ---- The reboot and factory reset pages ----

NodeCommandPage::NodeCommandPage(MoreSettingForm *parent, const Texts &texts, const QString &hint,
                                 const QString &apply, bool flatApply, const char *command)
    : NodeSubPage(parent, texts), m_command(command)
{
    fillDevices();
    auto *label = new QLabel(hint, this);
    label->setObjectName("hintLabel");
    label->setAlignment(Qt::AlignCenter);
    controls()->addWidget(label);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    auto *button = new QPushButton(apply, this);
    button->setObjectName("applyButton");
    button->setFlat(flatApply);
    row->addWidget(button);
    row->addStretch(1);
    controls()->addLayout(row);
    // The connection names the base class's virtual slot; the call still reaches the override
    // below.
    connect(button, &QPushButton::clicked, this, &NodeSubPage::onSubmit, Qt::QueuedConnection);
}

void NodeCommandPage::onSubmit()
{
    // m_command is a bare pointer and not a copy, so its text must outlive the page. The string
    // literals the two subclasses pass do.
    const QJsonObject command{{"cmd", QString::fromLatin1(m_command)}};
    for (const QString &ip : checkedIps())
        sendJsonToNode(ip, command);
    // Emitted even when no row was checked and no command went out.
    emit signalSubmit();
}

// The command names are easy to mix up: "reset" belongs to this reboot page, while the factory
// reset page sends "userreset".
NodeRebootForm::NodeRebootForm(MoreSettingForm *parent)
    : NodeCommandPage(parent, {tr("设备重启"), tr("返回"), tr("设备列表"), tr("全选"), tr("取消")},
                      tr("为重启设备,请选择好设备后，点击应用按钮"), tr("应用"), true, "reset")
{
}

NodeResetForm::NodeResetForm(MoreSettingForm *parent)
    : NodeCommandPage(parent, {tr("恢复出厂设置"), tr("返回"), tr("设备列表"), tr("全选"), tr("取消")},
                      tr("请选择好设备后,点击应用按钮"), tr("应用"), false, "userreset")
{
}
