/*
 * Edits the subtitles stored for a wall and puts a selected one on its decoders as a bitmap.
 * setWallInfo loads the wall, its cells and its items; the table carries a byte copy of each item,
 * and itemFromForm turns the form into a new one to store. onApply checks the selected copy, draws
 * it to a file and starts m_batch; when no upload is pending, a timer delays the position and show
 * commands of onTimerOut. m_pending holds the item across that wait, so only one apply may run at
 * a time. WallTableLogoWidget reuses all this without the scroll controls.
 */
#include "wallsetup/wallosdwidget.h"

#include "base/colorcontrast.h"
#include "base/helpers.h"
#include "core/globaldata.h"
#include "core/prompt.h"
#include "core/uidata.h"
#include "db/tableslice.h"
#include "db/wallosdtable.h"
#include "net/filetcpthread.h"
#include "net/nodecommand.h"
#include "net/uploadbatch.h"
#include "wallsetup/creattextbmp.h"
#include "widgets/closecross.h"
#include "widgets/lightsurface.h"
#include "widgets/progressdialog.h"
#include "widgets/surfacecolors.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSlider>
#include <QTableWidget>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>

namespace {

constexpr quint16 kUploadPort = 9720;
constexpr int kBusySize = 100;
// Relative, so the fonts are found only when the process runs in the directory that holds
// Resources.
const char *const kFontFolder = "./Resources/assets/font/";

// One value shared by all widgets of the process. sendFinish reads it when it starts the timer, so
// a change affects the next start and not a delay already running.
WallOsdTiming g_timing;

void inform(const QString &text)
{
    GlobalData::instance()->showInformation(WallOsdWidget::tr("提示"), text, QMessageBox::Ok);
}

// A field's integer value; a text that is not a number counts as 0.
int intOf(const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? value : 0;
}

// A raw image of the struct, meant to be read back by itemOfCell in the same process; it relies on
// OSDInfo being plain data without pointers of its own.
QByteArray itemBytes(const OSDInfo &info)
{
    return QByteArray(reinterpret_cast<const char *>(&info), int(sizeof info));
}

// The row's copy of its item, kept with its first cell.
bool itemOfCell(const QTableWidgetItem *cell, OSDInfo *out)
{
    const QByteArray bytes = cell ? cell->data(Qt::UserRole).toByteArray() : QByteArray();
    // A missing cell or one without data yields an empty array, so the size test covers both. On
    // false, out is untouched.
    if (bytes.size() != int(sizeof(OSDInfo)))
        return false;
    std::memcpy(out, bytes.constData(), sizeof(OSDInfo));
    return true;
}

QString textOf(const char *field, std::size_t size)
{
    // The length is bounded by the field's size, so a field filled to its last byte without a
    // terminator is not read past its end.
    return QString::fromUtf8(field, int(strnlen(field, size)));
}

// N is deduced from the array, so the limit follows the field. Given 20 bytes for a 16-byte field,
// 15 are copied and the last byte stays 0; the cut is by bytes, so callers with text shorten it at
// a character boundary first.
template<std::size_t N>
void copyCut(char (&field)[N], const QByteArray &bytes)
{
    std::memset(field, 0, N);
    std::memcpy(field, bytes.constData(), std::min<std::size_t>(std::size_t(bytes.size()), N - 1));
}

} // namespace

WallOsdTiming WallOsdWidget::timing()
{
    return g_timing;
}

void WallOsdWidget::setTiming(const WallOsdTiming &timing)
{
    g_timing = timing;
}

// The ordinary widget has the scroll controls; the logo variant passes false to the other
// constructor.
WallOsdWidget::WallOsdWidget(QWidget *parent) : WallOsdWidget(true, parent) {}

WallOsdWidget::WallOsdWidget(bool withScroll, QWidget *parent) : QFrame(parent), m_withScroll(withScroll)
{
    markLightSurface(this);
    // itemClicked is connected queued, and Qt can only store a queued argument whose type is
    // registered.
    qRegisterMetaType<QTableWidgetItem *>("QTableWidgetItem*");
    m_batch = new UploadBatch(this);
    connect(m_batch, &UploadBatch::reported, this, &WallOsdWidget::sendFinish);
    connect(&m_timer, &QTimer::timeout, this, &WallOsdWidget::onTimerOut);
    // Created without a parent, which makes it a window of its own and leaves its deletion to the
    // destructor.
    m_busy = new ProgressDialog;
    m_busy->setSize(kBusySize, kBusySize);
    m_busy->hide();
    buildForm();
}

WallOsdWidget::~WallOsdWidget()
{
    // The timer is cut off first, so onTimerOut cannot run while the objects it uses are being
    // taken down.
    m_timer.disconnect();
    m_timer.stop();
    // The batch stops and releases the workers that have not reported.
    delete m_batch;
    // No parent owns the busy window, so it has to be stopped, hidden and deleted by hand.
    m_busy->stopAnimation();
    m_busy->hide();
    delete m_busy;
}

void WallOsdWidget::buildForm()
{
    auto *outer = new QVBoxLayout(this);
    m_closeBtn = new QToolButton(this);
    m_closeBtn->setObjectName(QStringLiteral("newSFrameExBtn"));
    setCloseCross(m_closeBtn, kLightPanelColor);
    m_closeBtn->setFixedSize(28, 28);
    // Queued, so the button has finished handling its click before a receiver of signalExit acts
    // on it, for instance by deleting this widget.
    connect(m_closeBtn, &QToolButton::clicked, this, &WallOsdWidget::signalExit, Qt::QueuedConnection);
    auto *top = new QHBoxLayout;
    top->addStretch();
    top->addWidget(m_closeBtn);
    outer->addLayout(top);

    auto *body = new QHBoxLayout;
    outer->addLayout(body, 1);

    m_listGroup = new QGroupBox(tr("字幕列表"), this);
    m_listGroup->setObjectName(QStringLiteral("groupBox_2"));
    auto *listLayout = new QVBoxLayout(m_listGroup);
    m_table = new QTableWidget(0, 2, m_listGroup);
    m_table->setObjectName(QStringLiteral("osdTable"));
    m_table->setHorizontalHeaderLabels({tr("编号"), tr("内容")});
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_table->setColumnWidth(0, 50);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setFrameShape(QFrame::Box);
    // The cells must stay as written: onDelete reads the item's number back from the text of the
    // first column.
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->setVisible(false);
    connect(m_table, &QTableWidget::itemClicked, this, &WallOsdWidget::onCellItemClicked, Qt::QueuedConnection);
    listLayout->addWidget(m_table, 1);
    auto *listButtons = new QHBoxLayout;
    m_delBtn = new QPushButton(tr("删除"), m_listGroup);
    m_delBtn->setObjectName(QStringLiteral("delBtn"));
    m_applyBtn = new QPushButton(tr("应用"), m_listGroup);
    m_applyBtn->setObjectName(QStringLiteral("applyBtn"));
    m_hideBtn = new QPushButton(tr("隐藏"), m_listGroup);
    m_hideBtn->setObjectName(QStringLiteral("hideBtn"));
    listButtons->addWidget(m_delBtn);
    listButtons->addWidget(m_applyBtn);
    listButtons->addWidget(m_hideBtn);
    listLayout->addLayout(listButtons);
    body->addWidget(m_listGroup, 1);

    m_itemGroup = new QGroupBox(tr("字幕信息"), this);
    m_itemGroup->setObjectName(QStringLiteral("groupBox"));
    auto *grid = new QGridLayout(m_itemGroup);
    int row = 0;
    // Each call takes the next grid row through the captured counter, and the field spans the
    // three columns that addPair splits up. labelOut hands the label back when it must be changed
    // later, as the logo variant does with the text label.
    auto addRow = [&](const QString &label, QWidget *field, QLabel **labelOut = nullptr) {
        auto *l = new QLabel(label, m_itemGroup);
        grid->addWidget(l, row, 0);
        grid->addWidget(field, row, 1, 1, 3);
        ++row;
        if (labelOut)
            *labelOut = l;
    };
    auto addPair = [&](const QString &label1, QWidget *field1, const QString &label2, QWidget *field2) {
        grid->addWidget(new QLabel(label1, m_itemGroup), row, 0);
        grid->addWidget(field1, row, 1);
        grid->addWidget(new QLabel(label2, m_itemGroup), row, 2);
        grid->addWidget(field2, row, 3);
        ++row;
    };
    auto lineEdit = [this](const char *name, const QString &text) {
        auto *edit = new QLineEdit(text, m_itemGroup);
        edit->setObjectName(QString::fromLatin1(name));
        return edit;
    };
    m_idEdit = lineEdit("idLineEdit", QString());
    addRow(tr("编号"), m_idEdit);
    m_textEdit = new QTextEdit(m_itemGroup);
    m_textEdit->setObjectName(QStringLiteral("textEdit"));
    m_textEdit->setAcceptRichText(false);
    m_textEdit->setFixedHeight(60);
    addRow(tr("OSD文字"), m_textEdit, &m_textLabel);
    m_widthEdit = lineEdit("wEdit", QStringLiteral("1920"));
    m_heightEdit = lineEdit("hEdit", QStringLiteral("200"));
    addPair(tr("宽"), m_widthEdit, tr("高"), m_heightEdit);
    m_xEdit = lineEdit("xEdit", QStringLiteral("0"));
    m_yEdit = lineEdit("yEdit", QStringLiteral("0"));
    // Accepts 0 or digits without a leading zero: "120" passes, "007" and "-5" do not. An emptied
    // field is still possible and counts as 0 in intOf.
    const QRegularExpression position(QStringLiteral("^(0|[1-9][0-9]*)$"));
    m_xEdit->setValidator(new QRegularExpressionValidator(position, m_xEdit));
    m_yEdit->setValidator(new QRegularExpressionValidator(position, m_yEdit));
    addPair(tr("X坐标"), m_xEdit, tr("Y坐标"), m_yEdit);
    m_fontBox = new QComboBox(m_itemGroup);
    m_fontBox->setObjectName(QStringLiteral("m_fontSelBox"));
    m_fontBox->addItems({tr("Arail"), tr("楷体"), tr("行楷")});
    m_fontEdit = lineEdit("fontEdit", QStringLiteral("48"));
    addPair(tr("字体选择"), m_fontBox, tr("字体大小(px)"), m_fontEdit);
    m_colorBtn = new QPushButton(m_itemGroup);
    m_colorBtn->setObjectName(QStringLiteral("pushButton_2"));
    m_bgColorBtn = new QPushButton(m_itemGroup);
    m_bgColorBtn->setObjectName(QStringLiteral("pushButton_3"));
    // The button's text is the value itself, which itemFromForm stores. QColor reads eight digits
    // with alpha first, so #FF0000FF is opaque blue.
    setColorButton(m_colorBtn, QStringLiteral("#FFFFFFFF"), QColor(QStringLiteral("#FFFFFFFF")));
    setColorButton(m_bgColorBtn, QStringLiteral("#FF0000FF"), QColor(QStringLiteral("#FF0000FF")));
    addPair(tr("字体颜色"), m_colorBtn, tr("背景色"), m_bgColorBtn);
    m_opacityBox = new QCheckBox(tr("透明"), m_itemGroup);
    m_opacityBox->setObjectName(QStringLiteral("checkBox"));
    grid->addWidget(m_opacityBox, row++, 1);
    // Without scrolling these widgets are never created, so code that touches them has to test
    // m_withScroll or the pointer first.
    if (m_withScroll) {
        m_directionBox = new QComboBox(m_itemGroup);
        m_directionBox->setObjectName(QStringLiteral("directionComboBox"));
        m_directionBox->addItems({tr("从右到左"), tr("从左到右")});
        m_directionBox->setEnabled(false);
        m_speedSlider = new QSlider(Qt::Horizontal, m_itemGroup);
        m_speedSlider->setObjectName(QStringLiteral("speedSlider"));
        m_speedSlider->setRange(0, 10);
        m_speedLabel = new QLabel(tr("移动速度") + QStringLiteral(" (0)"), m_itemGroup);
        m_speedLabel->setObjectName(QStringLiteral("speedLabel"));
        grid->addWidget(new QLabel(tr("运动方向"), m_itemGroup), row, 0);
        grid->addWidget(m_directionBox, row, 1);
        grid->addWidget(m_speedLabel, row, 2);
        grid->addWidget(m_speedSlider, row, 3);
        ++row;
        // Connected after the range and the initial value are set, so building the form sends no
        // speed command.
        connect(m_speedSlider, &QSlider::valueChanged, this, &WallOsdWidget::onSpeedChanged);
    }
    auto *itemButtons = new QHBoxLayout;
    m_addBtn = new QPushButton(tr("添加"), m_itemGroup);
    m_addBtn->setObjectName(QStringLiteral("addBtn"));
    m_updateBtn = new QPushButton(tr("更新"), m_itemGroup);
    m_updateBtn->setObjectName(QStringLiteral("updateBtn"));
    m_clearBtn = new QPushButton(tr("清除"), m_itemGroup);
    m_clearBtn->setObjectName(QStringLiteral("clearBtn"));
    m_showBtn = new QPushButton(tr("显示"), m_itemGroup);
    m_showBtn->setObjectName(QStringLiteral("showBtn"));
    m_clearBtn->hide();
    m_showBtn->hide();
    itemButtons->addWidget(m_addBtn);
    itemButtons->addWidget(m_updateBtn);
    itemButtons->addWidget(m_clearBtn);
    itemButtons->addWidget(m_showBtn);
    grid->addLayout(itemButtons, row++, 0, 1, 4);
    // The empty row after the last one takes the spare height and keeps the fields together at the
    // top.
    grid->setRowStretch(row, 1);
    body->addWidget(m_itemGroup, 1);

    // With queued delivery a handler runs after the button has finished its click, which matters
    // for handlers that open a dialog and wait for its answer.
    const auto queued = Qt::QueuedConnection;
    connect(m_delBtn, &QPushButton::clicked, this, &WallOsdWidget::onDelete, queued);
    connect(m_applyBtn, &QPushButton::clicked, this, &WallOsdWidget::onApply, queued);
    connect(m_hideBtn, &QPushButton::clicked, this, &WallOsdWidget::onHide, queued);
    connect(m_addBtn, &QPushButton::clicked, this, &WallOsdWidget::onAdd, queued);
    connect(m_updateBtn, &QPushButton::clicked, this, &WallOsdWidget::onUpdate, queued);
    connect(m_clearBtn, &QPushButton::clicked, this, &WallOsdWidget::onClear, queued);
    connect(m_showBtn, &QPushButton::clicked, this, &WallOsdWidget::onShow, queued);
    connect(m_colorBtn, &QPushButton::clicked, this, &WallOsdWidget::onColorBtnClicked, queued);
    connect(m_bgColorBtn, &QPushButton::clicked, this, &WallOsdWidget::onColorBtnClicked1, queued);
}

void WallOsdWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), kLightPanelColor);
}

// The order counts: loadWall reads m_wallId, and refreshTable shows the items that loadWall read.
// The text is kept for the ip field of items saved later.
void WallOsdWidget::setWallInfo(int wallType, int wallID, QString text)
{
    m_wallType = wallType;
    m_wallId = wallID;
    m_ipText = text;
    loadWall();
    refreshTable();
}

void WallOsdWidget::loadWall()
{
    m_items.clear();
    // If getOne writes nothing, ledw and ledh stay 0 and checkOSDInfoValid refuses an item of any
    // positive size.
    std::memset(&m_wall, 0, sizeof m_wall);
    SQLiteDB::WallTable().getOne(m_wallId, m_wall);
    m_cells.clear();
    // The cells are a snapshot: uploads and commands go to the addresses read here until
    // setWallInfo is called again.
    SQLiteDB::WallNodeTable().getWallNodeList(m_wallId, m_cells);
    readItems();
}

void WallOsdWidget::readItems()
{
    m_items.clear();
    // The list holds at most as many items as may be added; more are left stored.
    SQLiteDB::WallOsdTable().getFirst(m_wallId, kMaxItems + 1, &m_items);
    // One row beyond the limit was requested, so a list that is exactly full can be told from one
    // that has more stored.
    if (SQLiteDB::keepAtMost(m_items, kMaxItems))
        qWarning().noquote() << "WallOsdWidget: wall" << m_wallId << "stores more than" << kMaxItems
                             << "subtitles; the first" << kMaxItems << "are listed";
}

void WallOsdWidget::refreshTable()
{
    m_table->clearContents();
    // Removing the rows also drops the current row, so after each refresh a subtitle must be
    // selected again before it can be deleted or applied.
    m_table->setRowCount(0);
    int next = 0;
    for (const OSDInfo &info : m_items) {
        const int row = m_table->rowCount();
        m_table->insertRow(row);
        auto *idCell = new QTableWidgetItem(QString::number(info.id));
        // The whole item travels with the first cell, which lets onApply and onCellItemClicked
        // work from the row alone.
        idCell->setData(Qt::UserRole, itemBytes(info));
        m_table->setItem(row, 0, idCell);
        m_table->setItem(row, 1, new QTableWidgetItem(textOf(info.content, sizeof info.content)));
        m_table->setRowHeight(row, 30);
        // Ends as one more than the highest number: items 0 and 3 give 4, an empty list gives 0.
        // The number field is therefore ready for an add after every refresh.
        next = std::max(next, info.id + 1);
    }
    m_idEdit->setText(QString::number(next));
}

// Returns 0 when the number can be added, 1 when it is already listed, 3 when the field is empty
// and 5 when the table is full. The full table is tested first, whatever the field holds.
int WallOsdWidget::checkIdInput() const
{
    if (m_table->rowCount() >= kMaxItems)
        return 5;
    const QString text = m_idEdit->text();
    const int id = intOf(text);
    if (id >= 0 && !text.isEmpty()) {
        for (const OSDInfo &info : m_items)
            if (info.id == id)
                return 1;
        return 0;
    }
    return text.isEmpty() ? 3 : 0;
}

void WallOsdWidget::showIdError(int code)
{
    switch (code) {
    case 1:
        inform(tr("编号不能重复!"));
        break;
    case 3:
        inform(tr("编号不能为空!"));
        break;
    case 5:
        inform(tr("超出数量!"));
        break;
    default:
        break;
    }
}

OSDInfo WallOsdWidget::itemFromForm() const
{
    OSDInfo info;
    std::memset(&info, 0, sizeof info);
    info.id = intOf(m_idEdit->text());
    info.wall_id = m_wallId;
    info.x = intOf(m_xEdit->text());
    info.y = intOf(m_yEdit->text());
    info.width = intOf(m_widthEdit->text());
    info.height = intOf(m_heightEdit->text());
    info.font_size = intOf(m_fontEdit->text());
    info.font_id = m_fontBox->currentIndex();
    info.opacity = m_opacityBox->isChecked() ? 1 : 0;
    // The logo variant has no such controls and stores 0 for both.
    info.direction = m_withScroll ? m_directionBox->currentIndex() : 0;
    info.speed = m_withScroll ? m_speedSlider->value() : 0;
    info.action = 0;
    info.status = 0;
    // Cut at a character boundary: never half a character in the stored text.
    copyCut(info.content, UIData::cutUtf8(m_textEdit->toPlainText(), int(sizeof info.content) - 1));
    // The colours are taken from the button texts, so setColorButton must keep each text equal to
    // the colour it shows.
    copyCut(info.color, UIData::cutUtf8(m_colorBtn->text(), int(sizeof info.color) - 1));
    copyCut(info.bg_color, UIData::cutUtf8(m_bgColorBtn->text(), int(sizeof info.bg_color) - 1));
    copyCut(info.ip, UIData::cutUtf8(m_ipText, int(sizeof info.ip) - 1));
    return info;
}

// Serves both onAdd and onUpdate, so insertOne meets numbers that are already stored as well as
// new ones. The list is then read back, so it shows what the database holds rather than what was
// typed.
void WallOsdWidget::saveItem(const OSDInfo &info)
{
    SQLiteDB::WallOsdTable().insertOne(&info);
    readItems();
}

void WallOsdWidget::onAdd()
{
    const int code = checkIdInput();
    if (code != 0) {
        showIdError(code);
        return;
    }
    saveItem(itemFromForm());
    refreshTable();
}

void WallOsdWidget::onUpdate()
{
    // The answer that stops an add, a number already listed, is the one an update needs.
    if (checkIdInput() != 1) {
        inform(tr("编号不存在!"));
        return;
    }
    saveItem(itemFromForm());
    refreshTable();
}

void WallOsdWidget::onDelete()
{
    const int row = m_table->currentRow();
    // currentRow is -1 when nothing is selected; the request is then ignored without a message.
    if (row < 0 || row >= m_table->rowCount())
        return;
    const QTableWidgetItem *cell = m_table->item(row, 0);
    if (!cell)
        return;
    // The wall is part of the key because numbers are checked for duplicates within one wall only.
    // No command is sent, so a subtitle already on the decoders stays there until it is hidden.
    SQLiteDB::WallOsdTable().deleteOne(intOf(cell->text()), m_wallId);
    readItems();
    refreshTable();
}

void WallOsdWidget::setColorButton(QPushButton *button, const QString &text, const QColor &shown)
{
    button->setText(text);
    // The button shows its colour's name on that colour, laid over the panel: black or
    // white, whichever reads. A stored colour reaches the sheet only as the numbers of a
    // colour, so no stored text can add a declaration of its own.
    QColor drawnOn = kLightPanelColor;
    if (shown.isValid()) {
        const double a = shown.alphaF();
        // Blends one channel over the panel by alpha. With alpha 51 of 255, a = 0.2, so 0 over a
        // panel value of 200 gives 0 * 0.2 + 200 * 0.8 = 160. The ink is chosen for this blended
        // colour, since a nearly transparent dark colour looks as light as the panel.
        auto mix = [a](int over, int under) { return qRound(over * a + under * (1 - a)); };
        drawnOn = QColor(mix(shown.red(), drawnOn.red()), mix(shown.green(), drawnOn.green()),
                         mix(shown.blue(), drawnOn.blue()));
    }
    const QString ink = readableBlackOrWhite(drawnOn).name();
    // A text that is no colour gets no background rule; the ink is then chosen for the bare panel,
    // and the text is still shown as stored.
    const QString background = shown.isValid() ? QStringLiteral("background-color:rgba(%1, %2, %3, %4);")
                                                     .arg(shown.red())
                                                     .arg(shown.green())
                                                     .arg(shown.blue())
                                                     .arg(shown.alpha())
                                               : QString();
    button->setStyleSheet(QStringLiteral("QPushButton{") + background + QStringLiteral("color:") + ink
                          + QStringLiteral(";}"));
}

void WallOsdWidget::onCellItemClicked(QTableWidgetItem *item)
{
    if (!item || m_table->row(item) < 0)
        return;
    OSDInfo info;
    // A click in either column counts, but the item is always read from the row's first cell.
    if (!itemOfCell(m_table->item(m_table->row(item), 0), &info))
        return;
    // Clicking the item whose number is already in the form changes nothing, so edits not yet
    // saved are not overwritten.
    if (intOf(m_idEdit->text()) == info.id)
        return;
    m_idEdit->setText(QString::number(info.id));
    m_textEdit->setPlainText(textOf(info.content, sizeof info.content));
    m_xEdit->setText(QString::number(info.x));
    m_yEdit->setText(QString::number(info.y));
    m_widthEdit->setText(QString::number(info.width));
    m_heightEdit->setText(QString::number(info.height));
    m_fontBox->setCurrentIndex(info.font_id);
    m_fontEdit->setText(QString::number(info.font_size));
    const QString color = textOf(info.color, sizeof info.color);
    const QString bgColor = textOf(info.bg_color, sizeof info.bg_color);
    // The stored text is kept word for word, even when QColor cannot parse it, so saving again
    // does not alter it.
    setColorButton(m_colorBtn, color, QColor(color));
    setColorButton(m_bgColorBtn, bgColor, QColor(bgColor));
    if (m_withScroll) {
        m_directionBox->setCurrentIndex(info.direction);
        // A different speed moves the slider, whose change tells the decoders.
        m_speedSlider->setValue(info.speed);
    }
}

void WallOsdWidget::onColorBtnClicked1()
{
    // The dialog opens with the colour now on the button. An invalid result leaves the button as
    // it was.
    const QColor chosen = Prompt::current()->chooseColor(QColor(m_bgColorBtn->text()), tr("设置背景颜色"),
                                                         QColorDialog::ColorDialogOptions());
    if (chosen.isValid())
        onColorSelected1(chosen);
}

void WallOsdWidget::onColorSelected1(QColor color)
{
    // Only the form changes here; the colour reaches the database with an add or update, and the
    // decoders with the next apply.
    setColorButton(m_bgColorBtn, colorToHexText(color, true), color);
}

void WallOsdWidget::onColorBtnClicked()
{
    const QColor chosen = Prompt::current()->chooseColor(QColor(m_colorBtn->text()), tr("设置字体颜色"),
                                                         QColorDialog::ColorDialogOptions());
    if (chosen.isValid())
        onColorSelected(chosen);
}

void WallOsdWidget::onColorSelected(QColor color)
{
    setColorButton(m_colorBtn, colorToHexText(color, true), color);
}

// Runs for a drag of the slider and for a value set by selecting an item alike. The decoders
// follow at once, while the stored speed changes only with an add or update.
void WallOsdWidget::onSpeedChanged(int value)
{
    if (m_speedLabel)
        m_speedLabel->setText(tr("移动速度") + QStringLiteral(" (%1)").arg(value));
    sendToValidCells(QJsonObject{{"cmd", "setosd1step"}, {"step", value}});
}

std::vector<int> WallOsdWidget::rowHeights() const
{
    // The height of a row is that of its first cell; cells come in row, then column order.
    std::vector<int> heights;
    // Comparing with the previous cell alone is enough because cells of one row are adjacent. Rows
    // 0, 0, 1, 1 with heights 1080, 1080, 720, 720 give {1080, 720}.
    int lastRow = -1;
    for (const WallNodeInfo &cell : m_cells) {
        if (cell.row == lastRow)
            continue;
        lastRow = cell.row;
        heights.push_back(cell.height);
    }
    return heights;
}

// Returns 0 for an item that fits and 1 after telling the user the first reason it does not. Sizes
// are compared with the wall's ledw and ledh, and sums use 64 bits so that large stored numbers
// cannot overflow.
int WallOsdWidget::checkOSDInfoValid(OSDInfo &info)
{
    const int ledw = m_wall.ledw;
    const int ledh = m_wall.ledh;
    QString message;
    if (info.x < 0 || info.x > ledw)
        message = tr("字幕x位置不正确");
    else if (info.y < 0 || info.y > ledh)
        message = tr("字幕y位置不正确");
    else if (info.width < 0 || info.width > ledw)
        message = tr("字幕宽度不正确");
    else if (info.height < 0 || info.height > ledh)
        message = tr("字幕高度不正确");
    else if (qint64(info.x) + info.width > ledw)
        message = tr("字幕过长导致无法显示，请更改字幕显示位置或者显示大小！");
    if (message.isEmpty()) {
        qint64 sum = 0;
        const qint64 bottom = qint64(info.y) + info.height;
        for (int height : rowHeights()) {
            sum += height;
            // Each sum is the lower edge of a row. With two rows of 1080, y 1000 and height 200
            // span 1000 to 1200 and cross 1080, so the item is refused; y 1080 with the same
            // height lies wholly in the second row and passes. The last edge is tested too, which
            // catches an item reaching below the bottom row.
            if (info.y < sum && bottom > sum) {
                message = tr("字幕不允许跨行，请更改字幕显示位置或者显示大小！");
                break;
            }
        }
    }
    if (message.isEmpty())
        return 0;
    inform(message);
    return 1;
}

// Finds the one row that contains the item from top to bottom and returns the addresses of all its
// cells; the list is empty when no row does. It measures rows as checkOSDInfoValid does, by the
// height of their first cell.
QStringList WallOsdWidget::collectRowNodes(const OSDInfo &info) const
{
    qint64 sum = 0;
    int lastRow = -1;
    std::size_t i = 0;
    while (i < m_cells.size()) {
        const int row = m_cells[i].row;
        const int height = m_cells[i].height;
        std::size_t end = i;
        // Moves end to the first cell of another row, so i to end - 1 is one row. This depends on
        // m_cells being sorted by row.
        while (end < m_cells.size() && m_cells[end].row == row)
            ++end;
        // For y 1080 and height 200 with rows of 1080, the first row fails as 1280 > 1080; the
        // second, starting at sum 1080, fits as 1280 <= 2160.
        if (row != lastRow && info.y >= sum && qint64(info.y) + info.height <= sum + height) {
            QStringList ips;
            for (std::size_t c = i; c < end; ++c)
                ips << textOf(m_cells[c].ip, sizeof m_cells[c].ip);
            return ips;
        }
        sum += height;
        lastRow = row;
        i = end;
    }
    return QStringList();
}

QString WallOsdWidget::fontFile(int fontId)
{
    // The fallback for an id without a case of its own, 0 among them.
    const char *name = "arial.ttf";
    switch (fontId) {
    case 1:
        name = "simkai.ttf";
        break;
    case 2:
        name = "stfansong.ttf";
        break;
    case 3:
        name = "stxingka.ttf";
        break;
    default:
        break;
    }
    return QString::fromLatin1(kFontFolder) + QString::fromLatin1(name);
}

QString WallOsdWidget::bitmapPath(const OSDInfo &info) const
{
    // Both numbers are in the name because item numbers repeat between walls. Item 2 of wall 5 is
    // written to wall_osd_2_5.bmp, and a later apply of it uses the same file.
    return GlobalData::instance()->userDir() + QStringLiteral("/wall_osd_%1_%2.bmp").arg(info.id).arg(info.wall_id);
}

bool WallOsdWidget::isApplying() const
{
    // An apply has two phases, the uploads and then the delay before the position is sent;
    // m_pending is needed until the second one ends.
    return m_batch->running() || m_timer.isActive();
}

void WallOsdWidget::onApply()
{
    // One apply at a time: a second one would mix its count and item with the first's.
    if (isApplying()) {
        inform(tr("正在上传，请稍候"));
        return;
    }
    const int row = m_table->currentRow();
    if (row < 0 || row >= m_table->rowCount()) {
        inform(tr("请先选中字幕先"));
        return;
    }
    // The stored copy from the table is applied, so changes in the form have no effect until they
    // are saved.
    OSDInfo info;
    if (!itemOfCell(m_table->item(row, 0), &info)) {
        inform(tr("选中的字幕不存在"));
        return;
    }
    if (checkOSDInfoValid(info) == 0)
        renderAndUpload(info);
}

void WallOsdWidget::renderAndUpload(const OSDInfo &info)
{
    CreatTextBmp bitmap;
    if (!bitmap.createOsdImage(info.width, info.height, fontFile(info.font_id), info.font_size,
                               textOf(info.content, sizeof info.content), QColor(textOf(info.color, sizeof info.color)),
                               QColor(textOf(info.bg_color, sizeof info.bg_color)), info.opacity != 0,
                               Qt::AlignHCenter | Qt::AlignVCenter))
        return;
    // The folder has to be there before saveBmp writes into it.
    generateDirectorys(GlobalData::instance()->userDir());
    const QString path = bitmapPath(info);
    // The file of an earlier apply goes first, so a write that fails cannot leave it
    // behind to be uploaded as if it were this one.
    const QFileInfo old(path);
    // remove also fails when there was no file, which is fine; the second half tells that case
    // from a file that could not be deleted. The link test is needed because exists() follows
    // links and reports a dangling one as absent.
    const bool cleared = QFile::remove(path) || (!old.exists() && !old.isSymLink());
    if (cleared)
        bitmap.saveBmp(path);
    const QStringList targets = collectRowNodes(info);
    // An empty path makes uploadBitmap report the write failure and return false, so nothing is
    // left pending.
    if (uploadBitmap(info, targets, cleared ? path : QString())) {
        // Kept for onTimerOut, which runs after this call has returned and info is gone.
        m_pending = info;
        if (m_batch->pending() > 0)
            showBusy(true);
    }
}

bool WallOsdWidget::uploadBitmap(const OSDInfo &info, const QStringList &targets, const QString &path)
{
    Q_UNUSED(info)
    if (targets.isEmpty())
        return false;
    const QFileInfo file(path);
    // The outcome of saveBmp shows only here: the path must now lead to a regular file and not to
    // a link.
    if (path.isEmpty() || !file.isFile() || file.isSymLink()) {
        inform(tr("字幕文件写入失败，文件不存在"));
        return false;
    }
    return m_batch->start(targets, kUploadPort, FileTcpJob::make(FileMsgHeader::kCmdBitmap, path));
}

// Called for each report of the batch. With three decoders, the reports that leave 2 and 1 pending
// do nothing, and the one that leaves 0 starts the delay.
void WallOsdWidget::sendFinish(bool ok)
{
    // A failed upload counts like one that went through: the position still follows.
    Q_UNUSED(ok)
    if (m_batch->pending() == 0)
        m_timer.start(g_timing.positionDelayMs);
}

void WallOsdWidget::onTimerOut()
{
    // A QTimer repeats by default; left running it would send the commands again and keep
    // isApplying true.
    m_timer.stop();
    // Only the decoders of the item's row get the position, the same ones the bitmap went to.
    for (const QString &ip : collectRowNodes(m_pending))
        sendJsonToNode(ip, QJsonObject{{"cmd", "setosd1info"}, {"step", m_pending.speed}, {"x", m_pending.x},
                                       {"y", m_pending.y}});
    // Sent after the position, so the subtitle is switched on where it belongs; this one goes to
    // the whole wall.
    sendToValidCells(QJsonObject{{"cmd", "setosd1status"}, {"status", 1}});
    showBusy(false);
}

void WallOsdWidget::sendToValidCells(const QJsonObject &command) const
{
    // Cells whose address is not a valid IPv4 one, such as an empty one, are passed over.
    for (const WallNodeInfo &cell : m_cells) {
        const QString ip = textOf(cell.ip, sizeof cell.ip);
        if (isValidIpv4(ip))
            sendJsonToNode(ip, command);
    }
}

void WallOsdWidget::onShow()
{
    sendToValidCells(QJsonObject{{"cmd", "setosd1status"}, {"status", 1}});
}

void WallOsdWidget::onHide()
{
    // Clears the display only; the stored item stays in the list and can be applied again.
    sendToValidCells(QJsonObject{{"cmd", "clearosd1"}});
}

void WallOsdWidget::onClear()
{
    sendToValidCells(QJsonObject{{"cmd", "clearosd1"}});
}

void WallOsdWidget::showBusy(bool on)
{
    if (on) {
        // The busy window has no parent, so it is placed in screen coordinates. For a widget 500
        // wide it starts (500 - 100) / 2 = 200 from the left edge.
        const QPoint corner = mapToGlobal(QPoint(0, 0));
        m_busy->setGeometry(corner.x() + (width() - kBusySize) / 2, corner.y() + (height() - kBusySize) / 2,
                            kBusySize, kBusySize);
        m_busy->startAnimation();
        m_busy->show();
    } else {
        m_busy->stopAnimation();
        m_busy->hide();
    }
}

// The base constructor has built the whole form by the time this body runs, so the titles and the
// starting size of 200x120 simply replace its texts. Passing false leaves out the direction and
// speed controls.
WallTableLogoWidget::WallTableLogoWidget(QWidget *parent) : WallOsdWidget(false, parent)
{
    m_listGroup->setTitle(tr("输出角标"));
    m_itemGroup->setTitle(tr("角标信息"));
    m_textLabel->setText(tr("文字内容"));
    m_widthEdit->setText(QStringLiteral("200"));
    m_heightEdit->setText(QStringLiteral("120"));
}
