/*
 * Builds the form for a new wall and turns its choices into one WallData record in the database.
 * The constructor makes the controls and applies the first board's resolution limits; setMode then
 * fills in the id and name from the highest stored id. onAdd reads the controls back, looks for an
 * existing wall with that id and inserts the record if there is none. setMode has to run before
 * the dialog is used, because the id field is disabled and m_dataError is decided there.
 */
#include "wallsetup/createscreendlg.h"

#include "base/helpers.h"
#include "core/globaldata.h"
#include "core/uidata.h"
#include "wallsetup/wallsetupresources.h"
#include "widgets/lightsurface.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cstring>

namespace {

// Unit resolutions in list order, with the item data they carry (not read again).
const struct
{
    const char *text;
    int data;
} kResolutions[] = {
    {"1920x1080P60", 0}, {"3840x2160P30", 1}, {"3840x2160P60", 7}, {"2560x1600P60", 2},
    {"2560x1440P60", 6}, {"1920x1200P60", 3}, {"1280x720P60", 4},  {"1024x768P60", 5},
};

// Main-board codes in list order.
const int kBoards[] = {51, 56, 53, 57};

constexpr int kMaxId = 99;

// Zeroing the whole field first leaves the text terminated and no stray bytes behind it. At most
// capacity - 1 bytes are copied, so a field of 8 takes 7 and the last stays 0; capacity must be at
// least 1, or the subtraction wraps.
void setText(char *field, std::size_t capacity, const QByteArray &bytes)
{
    std::memset(field, 0, capacity);
    std::memcpy(field, bytes.constData(), qMin<std::size_t>(capacity - 1, std::size_t(bytes.size())));
}

} // namespace

CreateScreenDlg::CreateScreenDlg(QWidget *parent) : QDialog(parent)
{
    std::memset(&m_wall, 0, sizeof m_wall);
    buildForm();
    // Queued, so the slot that closes the dialog runs from the event loop, after the button has
    // finished handling its click.
    connect(m_addBtn, &QPushButton::clicked, this, &CreateScreenDlg::onAdd, Qt::QueuedConnection);
    connect(m_cancelBtn, &QPushButton::clicked, this, &CreateScreenDlg::onCancel, Qt::QueuedConnection);
    connect(m_nodeMode, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CreateScreenDlg::onNodeModeComboBoxChanged);
    // The first board became current inside buildForm, before the change signal was connected, so
    // its limits are applied by hand. The code must match the first entry of kBoards.
    applyBoard(51);
    m_idSpin->setEnabled(false);
}

CreateScreenDlg::~CreateScreenDlg()
{
    m_addBtn->disconnect(this);
    m_cancelBtn->disconnect(this);
}

void CreateScreenDlg::buildForm()
{
    initWallSetupResources();
    setObjectName(QStringLiteral("CreateScreenDlg"));
    markLightSurface(this);
    resize(686, 588);
    setWindowIcon(QIcon(QStringLiteral(":/Resources/Resources/img/appIcon.png")));
    setWindowTitle(tr("新建屏组"));
    setWindowFlags((windowFlags() & ~Qt::WindowContextHelpButtonHint) | Qt::WindowMinimizeButtonHint
                   | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    setStyleSheet(QStringLiteral("background-color:") + UIData::instance()->getDialogBgColor() + QStringLiteral(";"));

    auto *outer = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    grid->setVerticalSpacing(12);
    outer->addStretch(1);
    outer->addLayout(grid);
    outer->addStretch(1);

    int line = 0;
    // line is captured by reference and grows with each call, so the order of the calls is the
    // order of the rows on screen.
    const auto addLine = [&](const QString &label, QWidget *control, const char *labelName = nullptr) {
        auto *l = new QLabel(label, this);
        if (labelName)
            l->setObjectName(QLatin1String(labelName));
        grid->addWidget(l, line, 0, Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(control, line, 1);
        ++line;
    };
    const auto makeChoice = [this](const char *name) {
        auto *c = new QComboBox(this);
        c->setObjectName(QLatin1String(name));
        // A view of its own, so the dialog's style sheet reaches the popup too.
        c->setView(new QListView(c));
        return c;
    };

    m_idSpin = new QSpinBox(this);
    m_idSpin->setObjectName(QStringLiteral("IDSpin"));
    m_idSpin->setRange(0, kMaxId);
    addLine(tr("屏组ID"), m_idSpin);

    m_nameEdit = new QLineEdit(this);
    m_nameEdit->setObjectName(QStringLiteral("nameLineEdit"));
    m_nameEdit->setMinimumSize(200, 25);
    addLine(tr("屏组名称"), m_nameEdit);

    m_rows = makeChoice("rowComboBox");
    m_cols = makeChoice("colComboBox");
    // The wall table reads a wall's sizes bounded to what this dialog can make.
    for (int i = 1; i <= SQLiteDB::kMaxWallScreens; ++i) {
        // The item at position i - 1 shows i; onAdd relies on this and takes currentIndex() + 1 as
        // the count.
        m_rows->addItem(QString::number(i));
        m_cols->addItem(QString::number(i));
    }
    addLine(tr("行"), m_rows);
    addLine(tr("列"), m_cols);

    m_resolution = makeChoice("strResolution");
    for (const auto &r : kResolutions)
        m_resolution->addItem(QLatin1String(r.text), r.data);
    addLine(tr("单元屏分辨率"), m_resolution, "labelResolution");

    m_nodeMode = makeChoice("nodeMode");
    for (int code : kBoards)
        m_nodeMode->addItem(UIData::instance()->getModelName(code), code);
    addLine(tr("主板信息"), m_nodeMode);

    m_audioMode = makeChoice("audioMode");
    m_audioMode->addItem(tr("同步开启音视频"), 0);
    m_audioMode->addItem(tr("只开视频"), 1);
    addLine(tr("音频模式"), m_audioMode);

    m_protocol = makeChoice("comboBox");
    m_protocol->addItem(tr("udp组播"), 0);
    m_protocol->addItem(tr("tcp"), 1);
    addLine(tr("视频流协议"), m_protocol);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_addBtn = new QPushButton(tr("保存"), this);
    m_addBtn->setObjectName(QStringLiteral("m_addBtn"));
    m_addBtn->setMinimumSize(120, 30);
    buttons->addWidget(m_addBtn);
    m_cancelBtn = new QPushButton(tr("退出"), this);
    m_cancelBtn->setObjectName(QStringLiteral("m_cancelBtn"));
    m_cancelBtn->setMinimumSize(120, 30);
    buttons->addWidget(m_cancelBtn);
    buttons->addStretch(1);
    outer->addLayout(buttons);
}

// The numbers are positions in kResolutions, not the item data. Boards 51 and 53 lose only
// position 2, 3840x2160P60, whose data is 7; board 56 loses positions 1 to 5; board 57 loses none.
// Reordering kResolutions means changing these lists too.
void CreateScreenDlg::applyBoard(int boardCode)
{
    // Items 0, 6 and 7 suit every board and are never touched. The current item stays
    // what it is, even when it becomes disabled.
    QList<int> disabled{2};
    if (boardCode == 56)
        disabled = {1, 2, 3, 4, 5};
    else if (boardCode == 57)
        disabled = {};
    // All five are written on every call, so an item disabled for the previous board is enabled
    // again when the new one allows it.
    for (int i = 1; i <= 5; ++i)
        m_resolution->setItemData(i, disabled.contains(i) ? 0 : -1, kItemFlagsRole);
}

void CreateScreenDlg::onNodeModeComboBoxChanged(int index)
{
    applyBoard(m_nodeMode->itemData(index).toInt());
}

void CreateScreenDlg::setMode(const WallData &wall, int mode)
{
    Q_UNUSED(wall)
    Q_UNUSED(mode)
    setWindowTitle(tr("新建屏组"));
    // The result of the query decides whether the form is usable: a nonzero return sets
    // m_dataError, which makes onAdd refuse to save. Otherwise the new wall follows the highest
    // id, so 4 gives id 5 and the name "屏组_5".
    WallData highest;
    std::memset(&highest, 0, sizeof highest);
    m_dataError = SQLiteDB::WallTable().getMaxWallWall(highest) != 0;
    if (m_dataError) {
        GlobalData::instance()->showInformation(tr("提示"), tr("数据出错"), QMessageBox::Ok);
        m_idSpin->setValue(0);
        m_nameEdit->clear();
    } else {
        const int id = highest.id + 1;
        // The id is held at 99, the top of the spin box. If wall 99 is already stored, onAdd finds
        // it and inserts nothing.
        m_idSpin->setValue(qMin(id, kMaxId));
        m_nameEdit->setText(tr("屏组") + QStringLiteral("_") + QString::number(id));
    }
    // Only rows and columns go back to 1; the resolution, board, audio and protocol choices stay
    // as they were.
    m_rows->setCurrentIndex(0);
    m_cols->setCurrentIndex(0);
}

void CreateScreenDlg::onAdd()
{
    // Cleared first, so that no path that ends without an insert leaves the success of an earlier
    // save showing.
    m_stored = false;
    // Without a readable highest id the form would store a wall 0 with no name.
    if (m_dataError) {
        GlobalData::instance()->showInformation(tr("提示"), tr("数据出错"), QMessageBox::Ok);
        reject();
        return;
    }

    WallData wall;
    // Fields not assigned below go to the table as zero instead of stack contents.
    std::memset(&wall, 0, sizeof wall);
    wall.id = m_idSpin->value();
    // Cut at a character boundary: a cut inside a character would store a broken name.
    setText(wall.name, sizeof wall.name, UIData::cutUtf8(m_nameEdit->text(), int(sizeof wall.name) - 1));
    wall.rows = m_rows->currentIndex() + 1;
    wall.cols = m_cols->currentIndex() + 1;
    int width = 0, height = 0, hz = 0;
    parseResolutionText(m_resolution->currentText(), &width, &height, &hz);
    wall.unitw = width;
    wall.unith = height;
    wall.hz = hz;
    // The whole wall's size in pixels: units of 1920x1080 in 2 rows and 3 columns give 5760 x
    // 2160. Columns multiply the width and rows the height.
    wall.ledw = wall.unitw * wall.cols;
    wall.ledh = wall.unith * wall.rows;
    wall.node_type = m_nodeMode->currentData().toInt();
    wall.audio_mode = m_audioMode->currentData().toInt();
    wall.protocol = m_protocol->currentData().toInt();
    wall.place_id = 1;
    wall.grid_standard = 1;
    wall.grid_row = wall.rows;
    wall.grid_col = wall.cols;
    wall.grid_mode = 0;

    SQLiteDB::WallTable table;
    WallData existing;
    // A return of 0 means a wall with this id was found. The lookup comes before the insert so the
    // operator can be told of a taken id separately from a failed insert.
    if (table.getOne(wall.id, existing) == 0) {
        GlobalData::instance()->showInformation(tr("提示"), tr("屏组已存在"), QMessageBox::Ok);
    } else if (table.insertOne(&wall) != 0) {
        GlobalData::instance()->showInformation(tr("提示"), tr("保存失败"), QMessageBox::Ok);
    } else {
        m_stored = true;
    }
    // The record is kept and the dialog accepted even when the id was taken or the insert failed,
    // so a caller must ask stored() and not rely on the dialog's result.
    m_wall = wall;
    accept();
}

void CreateScreenDlg::onCancel()
{
    reject();
}
