/*
 * Lets an operator build polling plans for one wall, each a list of scenes with dwell times, and
 * store, start, stop and delete them. setWall has to run first, because the database calls go by
 * the wall type and id it keeps: type 1 uses the wall tables, other types the matrix tables.
 * Ticked scenes are copied into the steps table, and saving turns those steps into a stored plan
 * and rebuilds the plan list. Scenes and plans load in slices, each continuing from a saved key. A
 * plan's start/stop button signals the frame, which updates database and poll manager.
 */
#include "scenes/newplanframe.h"

#include "core/globaldata.h"
#include "core/uidata.h"
#include "db/matrixplantable.h"
#include "db/matrixscenetable.h"
#include "db/wallplantable.h"
#include "db/wallscenetable.h"
#include "scenes/pollmanager.h"
#include "widgets/closecross.h"
#include "widgets/morerow.h"
#include "widgets/surfacecolors.h"
#include "widgets/lightsurface.h"

#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QRegExpValidator>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QThread>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstring>

namespace {

// The longest plan name the name field keeps, counted in UTF-8 bytes and not in characters.
constexpr int kNameBytes = 63;
// Set on the stored-steps table: the number of the plan whose steps were last shown there, or -1
// for none.
constexpr char kPollIdProperty[] = "PollID";
// Where a dwell cell keeps its last accepted value.
constexpr int kStoredRole = Qt::UserRole;

// Reads a fixed-size text field. strnlen stops at the first zero byte or at the capacity, so a
// field filled to its last byte without a terminator is still read within its bounds.
QString fixedText(const char *text, std::size_t capacity)
{
    return QString::fromUtf8(text, static_cast<int>(strnlen(text, capacity)));
}

// Only the editable flag is taken away, so the cell can still be selected and clicked.
QTableWidgetItem *readOnlyItem(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

// A scene or plan name: elided where its column is too narrow, whole on hover (tool tips
// show plain text by the application's one rule).
QTableWidgetItem *nameItem(const QString &name)
{
    QTableWidgetItem *item = readOnlyItem(name);
    item->setToolTip(name);
    return item;
}

// The tick cell of column 0. It carries the scene's data under UserRole + 1, a role apart from
// kStoredRole, and stays tickable because only text editing is switched off.
QTableWidgetItem *checkItem(const NewPlanCheckBoxUserData &data, bool checked)
{
    auto *item = new QTableWidgetItem;
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    item->setData(Qt::UserRole + 1, QVariant::fromValue(data));
    return item;
}

// Left editable, unlike the other cells. The stored number is what a refused edit goes back to and
// what saving reads, so text and role have to start out equal.
QTableWidgetItem *dwellItem(int time)
{
    auto *item = new QTableWidgetItem(QString::number(time));
    item->setData(kStoredRole, time);
    return item;
}

// The names column takes the room the others leave: numbers and dwells are a few digits
// wide, names are what an operator reads.
QTableWidget *makeTable(QWidget *parent, const char *name, const QStringList &headers, int nameColumn)
{
    auto *table = new QTableWidget(0, headers.size(), parent);
    table->setObjectName(QString::fromLatin1(name));
    table->setHorizontalHeaderLabels(headers);
    QHeaderView *header = table->horizontalHeader();
    header->setStretchLastSection(false);
    header->setMinimumSectionSize(40);
    for (int col = 0; col < headers.size(); ++col)
        header->setSectionResizeMode(col, col == nameColumn ? QHeaderView::Stretch : QHeaderView::ResizeToContents);
    table->setTextElideMode(Qt::ElideRight);
    table->verticalHeader()->hide();
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    return table;
}

// A row without an item in column 0 counts as unticked.
bool isChecked(const QTableWidget *table, int row)
{
    const QTableWidgetItem *item = table->item(row, 0);
    return item && item->checkState() == Qt::Checked;
}

// A missing item gives default data, so callers test the tick with isChecked first.
NewPlanCheckBoxUserData checkData(const QTableWidget *table, int row)
{
    const QTableWidgetItem *item = table->item(row, 0);
    return item ? item->data(Qt::UserRole + 1).value<NewPlanCheckBoxUserData>() : NewPlanCheckBoxUserData{};
}

// The overlay paints nothing itself, so the panel has to fill its own rectangle or the page would
// show through between the controls.
class PlanPanel : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), kLightPanelColor);
    }
};

} // namespace

// ---- PollOpsWidget ----

PollOpsWidget::PollOpsWidget(QWidget *parent) : QWidget(parent)
{
    resize(160, 60);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_button = new QPushButton(this);
    m_button->setMinimumSize(90, 28);
    m_button->setFixedHeight(28);
    layout->addStretch();
    layout->addWidget(m_button);
    layout->addStretch();
    m_button->setText(tr("启动"));
    connect(m_button, &QPushButton::clicked, this, &PollOpsWidget::onClicked);
}

// Only 1 counts as running; every other value shows the start text. No signal goes out from here,
// so the frame can reset other rows without setting off onSetupPlan again.
void PollOpsWidget::setState(int running)
{
    m_state = running;
    m_button->setText(running == 1 ? tr("停止") : tr("启动"));
}

// The state flips before the signal, so the signal carries the state asked for: a click on a
// stopped plan sends 1, a click on a running one sends 0.
void PollOpsWidget::onClicked()
{
    setState(m_state == 1 ? 0 : 1);
    emit signalSetupPlan(m_planId, m_state);
}

// ---- NewPlanFrame ----

NewPlanFrame::NewPlanFrame(QWidget *parent) : EditorOverlay(parent)
{
    qRegisterMetaType<NewPlanCheckBoxUserData>();
    setObjectName(QStringLiteral("NewPlanFrame"));
    setWindowTitle(QStringLiteral("Frame"));
    resize(742, 743);
    // A child of the page, not a window: the page shows around the panel.
    setAttribute(Qt::WA_TranslucentBackground);
    // Lets the frame hold the keyboard focus, which it needs to receive Return and Escape.
    setFocusPolicy(Qt::StrongFocus);

    m_panel = new PlanPanel(this);
    markLightSurface(m_panel);
    m_panel->setObjectName(QStringLiteral("PopWidget"));
    m_panel->setGeometry(9, 9, 622, 724);
    auto *layout = new QVBoxLayout(m_panel);

    auto *top = new QHBoxLayout;
    top->addStretch();
    m_closeBtn = new QToolButton(m_panel);
    m_closeBtn->setObjectName(QStringLiteral("newSFrameExBtn"));
    m_closeBtn->setFixedSize(28, 28);
    setCloseCross(m_closeBtn, kLightPanelColor);
    top->addWidget(m_closeBtn);
    layout->addLayout(top);

    // The wall's scenes, the add and remove buttons, the new plan's steps.
    auto *build = new QGridLayout;
    auto *sceneLabel = new QLabel(tr("所有场景"), m_panel);
    sceneLabel->setObjectName(QStringLiteral("label_3"));
    m_scenesTable = makeTable(m_panel, "scenesTable", {tr("全选"), tr("编号"), tr("名称")}, 2);
    m_scenesTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto *stepLabel = new QLabel(tr("轮询场景"), m_panel);
    stepLabel->setObjectName(QStringLiteral("label_8"));
    m_selScensTable = makeTable(m_panel, "selScensTable", {tr("全选"), tr("编号"), tr("名称"), tr("场景时间(s)")}, 2);
    // A double click can open only the dwell cells, since addPlanScene makes the tick, number and
    // name cells read-only.
    m_selScensTable->setEditTriggers(QAbstractItemView::DoubleClicked);
    m_addBtn = new QPushButton(tr("添加>>"), m_panel);
    m_addBtn->setObjectName(QStringLiteral("pushButton"));
    m_addBtn->setMinimumSize(80, 28);
    m_removeBtn = new QPushButton(tr("<<删除"), m_panel);
    m_removeBtn->setObjectName(QStringLiteral("pushButton_2"));
    m_removeBtn->setMinimumSize(80, 28);
    auto *middle = new QVBoxLayout;
    middle->addStretch();
    middle->addWidget(m_addBtn);
    middle->addWidget(m_removeBtn);
    middle->addStretch();
    build->addWidget(sceneLabel, 0, 0);
    build->addWidget(stepLabel, 0, 2);
    build->addWidget(m_scenesTable, 1, 0);
    build->addLayout(middle, 1, 1);
    build->addWidget(m_selScensTable, 1, 2);
    // The steps table has a dwell column more than the scenes table: it gets the room for
    // it, so both names columns are about as wide.
    build->setColumnStretch(0, 2);
    build->setColumnStretch(2, 3);
    layout->addLayout(build, 1);

    // Number, name, dwell and save.
    auto *fields = new QHBoxLayout;
    auto *numberLabel = new QLabel(tr("编号"), m_panel);
    numberLabel->setObjectName(QStringLiteral("label"));
    m_numberEdit = new QLineEdit(m_panel);
    m_numberEdit->setObjectName(QStringLiteral("lineEdit"));
    m_numberEdit->setFixedSize(50, 28);
    auto *nameLabel = new QLabel(tr("名称"), m_panel);
    nameLabel->setObjectName(QStringLiteral("label_2"));
    m_nameEdit = new QLineEdit(m_panel);
    m_nameEdit->setObjectName(QStringLiteral("lineEdit_2"));
    m_nameEdit->setMinimumSize(120, 28);
    auto *dwellLabel = new QLabel(tr("场景时间(s)"), m_panel);
    dwellLabel->setObjectName(QStringLiteral("label_4"));
    m_dwellEdit = new QLineEdit(m_panel);
    m_dwellEdit->setObjectName(QStringLiteral("lineEdit_3"));
    m_dwellEdit->setMinimumSize(120, 28);
    m_saveBtn = new QPushButton(tr("保存"), m_panel);
    m_saveBtn->setObjectName(QStringLiteral("newSFrameSaveBtn"));
    m_saveBtn->setFixedSize(100, 28);
    for (QWidget *w : std::initializer_list<QWidget *>{numberLabel, m_numberEdit, nameLabel, m_nameEdit, dwellLabel,
                                                       m_dwellEdit, m_saveBtn})
        fields->addWidget(w);
    layout->addLayout(fields);

    // The stored plans and the steps of the plan last clicked.
    auto *stored = new QGridLayout;
    auto *planLabel = new QLabel(tr("轮询列表"), m_panel);
    planLabel->setObjectName(QStringLiteral("label_9"));
    m_pollTable = makeTable(m_panel, "pollTable", {tr("编号"), tr("名称"), tr("操作")}, 1);
    m_pollTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pollTable->setSelectionMode(QAbstractItemView::SingleSelection);
    // Rows of 30 leave room for the start/stop button, which is 28 high.
    m_pollTable->verticalHeader()->setDefaultSectionSize(30);
    // makeTable sized this column to its contents, and a width set by hand holds only once the
    // mode is Fixed. The 130 leaves a margin around the button's minimum width of 90.
    m_pollTable->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Fixed);
    m_pollTable->setColumnWidth(2, 130);
    auto *planStepLabel = new QLabel(tr("选中轮询场景"), m_panel);
    planStepLabel->setObjectName(QStringLiteral("label_10"));
    m_pollScensTable = makeTable(m_panel, "pollScensTable", {tr("编号"), tr("名称"), tr("场景时间(s)")}, 1);
    // No plan's steps are shown yet.
    m_pollScensTable->setProperty(kPollIdProperty, -1);
    stored->addWidget(planLabel, 0, 0);
    stored->addWidget(planStepLabel, 0, 1);
    stored->addWidget(m_pollTable, 1, 0);
    stored->addWidget(m_pollScensTable, 1, 1);
    layout->addLayout(stored, 1);

    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    m_applyBtn = new QPushButton(tr("应用"), m_panel);
    m_applyBtn->setObjectName(QStringLiteral("newSFrameApplyBtn"));
    m_applyBtn->setMinimumSize(100, 28);
    m_deleteBtn = new QPushButton(tr("删除"), m_panel);
    m_deleteBtn->setObjectName(QStringLiteral("newSFrameDelBtn"));
    m_deleteBtn->setFixedSize(100, 28);
    bottom->addWidget(m_applyBtn);
    bottom->addWidget(m_deleteBtn);
    bottom->addStretch();
    layout->addLayout(bottom);
    m_applyBtn->hide();

    // The narrow first column of these three tables gets a fixed width, replacing the content
    // sizing from makeTable.
    for (QTableWidget *table : {m_scenesTable, m_selScensTable, m_pollTable}) {
        table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
        table->setColumnWidth(0, 50);
    }

    // Accepts 0 to 99 without a leading zero, so 7 passes and 07 does not. An empty field is still
    // possible while typing, which is why onSubmitClicked tests for it.
    m_numberEdit->setValidator(
        new QRegExpValidator(QRegExp(QStringLiteral("^(0|[1-9]{1}[0-9]{0,1})$")), m_numberEdit));
    // A complete entry is 10 to 999. A single digit is an unfinished entry that the field can
    // still hold, so addScene applies the lower limit again.
    m_dwellEdit->setValidator(new QRegExpValidator(QRegExp(QStringLiteral("^([1-9]{1}[0-9]{1,2})$")), m_dwellEdit));
    m_dwellEdit->setText(QStringLiteral("10"));

    connect(m_closeBtn, &QToolButton::clicked, this, &NewPlanFrame::signalExit);
    connect(m_addBtn, &QPushButton::clicked, this, &NewPlanFrame::addScene);
    connect(m_removeBtn, &QPushButton::clicked, this, &NewPlanFrame::deleteScene);
    connect(m_saveBtn, &QPushButton::clicked, this, &NewPlanFrame::onSubmitClicked);
    connect(m_applyBtn, &QPushButton::clicked, this, &NewPlanFrame::onApplyBtnClicked);
    connect(m_deleteBtn, &QPushButton::clicked, this, &NewPlanFrame::onDeleteBtnClicked);
    connect(m_nameEdit, &QLineEdit::textChanged, this, &NewPlanFrame::onTextInput);
    connect(m_scenesTable->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &NewPlanFrame::onTableWidgetHeadClicked1);
    connect(m_selScensTable->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &NewPlanFrame::onSelectSceneTableWidgetHeadClicked1);
    connect(m_selScensTable, &QTableWidget::itemChanged, this, &NewPlanFrame::onItemCellChange);
    connect(m_pollTable, &QTableWidget::itemClicked, this, &NewPlanFrame::onPlanItemClicked);
    connect(m_scenesTable, &QTableWidget::itemClicked, this, &NewPlanFrame::onSceneItemClicked);
    setFocus(Qt::OtherFocusReason);
}

// Points the editor at another wall and starts afresh, dropping any steps not yet saved. Type and
// id are set before the loads, which read them, and the select-all flags are cleared so that the
// new rows come up unticked and the next header click ticks them.
void NewPlanFrame::setWall(int wallType, int wallID)
{
    m_wallType = wallType;
    m_wallId = wallID;
    m_sceneSelectAll = false;
    m_stepSelectAll = false;
    for (QTableWidget *table : {m_scenesTable, m_selScensTable, m_pollTable, m_pollScensTable}) {
        table->clearContents();
        table->setRowCount(0);
    }
    fillPollTable();
    // An empty key starts at the first scene. Without this the load would carry on from where the
    // previous wall's list had stopped.
    m_sceneAfter = SQLiteDB::SliceKey();
    loadSceneSlice();
}

// Appends the next slice of scenes. It asks for one row more than it shows, so keepSlice can tell
// whether another slice follows, and m_sceneAfter carries the position over to the next call.
void NewPlanFrame::loadSceneSlice()
{
    std::vector<SceneInfo> scenes;
    std::vector<SQLiteDB::SliceKey> keys;
    if (m_wallType == 1)
        SQLiteDB::WallSceneTable().Get_ScenePage(m_wallId, m_sceneAfter, kSlice + 1, scenes, keys);
    else
        SQLiteDB::MatrixSceneTable().Get_ScenePage(m_wallId, m_sceneAfter, kSlice + 1, scenes, keys);
    const bool more = SQLiteDB::keepSlice(scenes, keys, kSlice, m_sceneAfter);
    // The "more" row comes off before the scenes are added, because new rows go in at rowCount()
    // and would otherwise land below it. It is put back at the end if scenes remain.
    MoreRow::set(m_scenesTable, false);
    for (const SceneInfo &scene : scenes) {
        const int row = m_scenesTable->rowCount();
        m_scenesTable->insertRow(row);
        const QString name = fixedText(scene.name, sizeof scene.name);
        // A slice built after "全选" is ticked as the ones before it.
        m_scenesTable->setItem(row, 0, checkItem({name, 0, scene.id}, m_sceneSelectAll));
        m_scenesTable->setItem(row, 1, readOnlyItem(QString::number(scene.id)));
        m_scenesTable->setItem(row, 2, nameItem(name));
    }
    MoreRow::set(m_scenesTable, more);
}

// Ordinary rows need nothing here, as the view toggles their ticks itself; only the "more" row
// loads further scenes.
void NewPlanFrame::onSceneItemClicked(QTableWidgetItem *item)
{
    if (item && MoreRow::isMore(m_scenesTable, item->row()))
        loadSceneSlice();
}

// Reads a plan's steps from the table that matches the wall type, both for showing them and for
// handing them to the poll manager.
int NewPlanFrame::getPlanScens(int planId, std::vector<PlanSceneInfo> &out)
{
    return m_wallType == 1 ? SQLiteDB::WallPlanTable().Get_PlanScens(m_wallId, planId, out)
                           : SQLiteDB::MatrixPlanTable().Get_PlanScens(m_wallId, planId, out);
}

// Rebuilds the plan list from its first slice and proposes a number and name for the next plan. It
// runs after a wall change, a save and a delete, so slices loaded further down have to be opened
// again.
void NewPlanFrame::fillPollTable()
{
    // Removing the rows deletes their start/stop widgets.
    m_pollTable->clearContents();
    m_pollTable->setRowCount(0);
    m_plans.clear();
    // Reset before the load, or the rebuilt list would begin after the last plan shown earlier.
    m_planAfter = SQLiteDB::SliceKey();
    loadPlanSlice();
    int next = 0;
    bool full = false;
    if (m_wallType == 1)
        SQLiteDB::WallPlanTable().Get_PlanRoom(m_wallId, 0, next, full);
    else
        SQLiteDB::MatrixPlanTable().Get_PlanRoom(m_wallId, 0, next, full);
    // With 3 as the next number the fields read 3 and 轮询_3. The full flag is not looked at here;
    // onSubmitClicked asks again with the real limit.
    m_numberEdit->setText(QString::number(next));
    m_nameEdit->setText(tr("轮询_") + QString::number(next));
}

// Appends the next slice of plans in the same way as loadSceneSlice. m_plans gains one entry for
// each row, in row order, so fillPollTable clears the two together.
void NewPlanFrame::loadPlanSlice()
{
    std::vector<PlanInfo> plans;
    std::vector<SQLiteDB::SliceKey> keys;
    if (m_wallType == 1)
        SQLiteDB::WallPlanTable().Get_PlanPage(m_wallId, m_planAfter, kSlice + 1, plans, keys);
    else
        SQLiteDB::MatrixPlanTable().Get_PlanPage(m_wallId, m_planAfter, kSlice + 1, plans, keys);
    // Kept as a member because onSetupPlan has to know whether the wall has plans with no row in
    // the list.
    m_plansMore = SQLiteDB::keepSlice(plans, keys, kSlice, m_planAfter);
    MoreRow::set(m_pollTable, false);
    for (const PlanInfo &plan : plans) {
        const int row = m_pollTable->rowCount();
        m_pollTable->insertRow(row);
        m_pollTable->setItem(row, 0, readOnlyItem(QString::number(plan.id)));
        m_pollTable->setItem(row, 1, nameItem(fixedText(plan.name, sizeof plan.name)));
        // Made without a parent: setCellWidget hands it to the table, which deletes it along with
        // its row.
        auto *ops = new PollOpsWidget;
        ops->setPlanId(plan.id);
        ops->setState(plan.status);
        connect(ops, &PollOpsWidget::signalSetupPlan, this, &NewPlanFrame::onSetupPlan);
        m_pollTable->setCellWidget(row, 2, ops);
        m_plans.push_back(plan);
    }
    MoreRow::set(m_pollTable, m_plansMore);
}

// Null when the row has no start/stop widget, so callers test the result.
PollOpsWidget *NewPlanFrame::opsAt(int row) const
{
    return qobject_cast<PollOpsWidget *>(m_pollTable->cellWidget(row, 2));
}

// The number is read back from the cell's text; a row without an item gives -1.
int NewPlanFrame::planNumberAt(int row) const
{
    const QTableWidgetItem *item = m_pollTable->item(row, 0);
    return item ? item->text().toInt() : -1;
}

void NewPlanFrame::showInfo(const QString &text)
{
    GlobalData::instance()->showInformation(tr("提示"), text, QMessageBox::Ok);
}

// Appends every ticked scene to the steps in list order. The ticks stay and nothing looks for
// duplicates, so a second click adds the same scenes again and a plan can show one scene several
// times.
void NewPlanFrame::addScene()
{
    const QString text = m_dwellEdit->text();
    const int value = text.toInt();
    // An empty field or a value at or below the minimum gives kMinDwell; a larger value is used as
    // typed.
    const int dwell = text.isEmpty() || value <= kMinDwell ? kMinDwell : value;
    for (int row = 0; row < MoreRow::builtRows(m_scenesTable); ++row) {
        if (!isChecked(m_scenesTable, row))
            continue;
        const NewPlanCheckBoxUserData data = checkData(m_scenesTable, row);
        addPlanScene(data.sceneId, dwell, data.name);
    }
}

void NewPlanFrame::addPlanScene(int scene_id, int time, QString name)
{
    // Filling the new row is no edit: the dwell checks are for the operator's edits.
    const QSignalBlocker quiet(m_selScensTable);
    const int row = m_selScensTable->rowCount();
    m_selScensTable->insertRow(row);
    // The time kept with the tick is only the starting value. A later edit changes the dwell
    // cell's stored number, and that is the one saved.
    m_selScensTable->setItem(row, 0, checkItem({QString(), time, scene_id}, false));
    m_selScensTable->setItem(row, 1, readOnlyItem(QString::number(scene_id)));
    m_selScensTable->setItem(row, 2, nameItem(name));
    m_selScensTable->setItem(row, 3, dwellItem(time));
}

void NewPlanFrame::deleteScene()
{
    // Goes from the bottom up because removeRow moves the rows below up by one. Going down with
    // rows 1 and 2 ticked, removing row 1 would move the other to row 1 and the loop would pass
    // over it.
    for (int row = m_selScensTable->rowCount() - 1; row >= 0; --row)
        if (isChecked(m_selScensTable, row))
            m_selScensTable->removeRow(row);
}

// Only the tick column's header acts. The flag decides, not the present ticks, so the first click
// ticks every built row even if some were ticked by hand. loadSceneSlice reads the same flag for
// slices loaded later.
void NewPlanFrame::onTableWidgetHeadClicked1(int col)
{
    if (col != 0)
        return;
    m_sceneSelectAll = !m_sceneSelectAll;
    for (int row = 0; row < MoreRow::builtRows(m_scenesTable); ++row)
        if (QTableWidgetItem *item = m_scenesTable->item(row, 0))
            item->setCheckState(m_sceneSelectAll ? Qt::Checked : Qt::Unchecked);
}

// The same toggle for the steps. Steps added afterwards start unticked whatever the flag says.
void NewPlanFrame::onSelectSceneTableWidgetHeadClicked1(int col)
{
    if (col != 0)
        return;
    m_stepSelectAll = !m_stepSelectAll;
    for (int row = 0; row < m_selScensTable->rowCount(); ++row)
        if (QTableWidgetItem *item = m_selScensTable->item(row, 0))
            item->setCheckState(m_stepSelectAll ? Qt::Checked : Qt::Unchecked);
}

// Checks an edited dwell time: a good value becomes the stored one, a bad one is reported and the
// cell goes back to the stored one.
void NewPlanFrame::onItemCellChange(QTableWidgetItem *item)
{
    // Ticking a step raises itemChanged as well, so everything but the dwell column is turned away
    // here.
    if (!item || item->tableWidget() != m_selScensTable || item->column() != 3)
        return;
    const QVariant stored = item->data(kStoredRole);
    const QString text = item->text();
    QString refusal;
    // Tested character by character because toInt would also accept a sign, as in +20.
    bool digits = !text.isEmpty();
    for (const QChar c : text)
        digits = digits && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    if (text.isEmpty())
        refusal = tr("输入不能为空！");
    else if (!digits)
        refusal = tr("输入内容不合法！");
    else if (text.toLongLong() < kMinDwell)
        refusal = tr("时间不能小于") + QString::number(kMinDwell) + QStringLiteral("s !");
    else if (text.toLongLong() > kMaxDwell)
        refusal = tr("时间不能大于") + QString::number(kMaxDwell) + QStringLiteral("s !");
    // Writing the role raises itemChanged once more. That second pass finds the same number
    // already stored, so the write changes nothing and the repetition ends there.
    if (refusal.isEmpty()) {
        item->setData(kStoredRole, text.toInt());
        return;
    }
    showInfo(refusal);
    item->setText(stored.isValid() ? QString::number(stored.toInt()) : QString());
}

// Keeps the name within 63 UTF-8 bytes. With characters of three bytes each, 22 make 66 bytes and
// are cut to 21, exactly 63. The setText below calls this again, and the shortened text then
// returns at the size test.
void NewPlanFrame::onTextInput(QString)
{
    QString text = m_nameEdit->text();
    if (text.toUtf8().size() < kNameBytes + 1)
        return;
    // Whole characters only: an emoji's two halves go together.
    text = QString::fromUtf8(UIData::cutUtf8(text, kNameBytes));
    m_nameEdit->setText(text);
    m_nameEdit->setCursorPosition(text.size());
    qDebug() << "text len" << text.toUtf8().size();
}

// Saves the steps table as a new plan. The checks run one after another, and the first that fails
// shows its message and leaves the fields and the steps as they were.
void NewPlanFrame::onSubmitClicked()
{
    const QString numberText = m_numberEdit->text();
    const QString name = m_nameEdit->text();
    // Asked of the table, which may hold more plans than the list built.
    int next = 0;
    bool full = false;
    if (m_wallType == 1)
        SQLiteDB::WallPlanTable().Get_PlanRoom(m_wallId, kMaxPlans, next, full);
    else
        SQLiteDB::MatrixPlanTable().Get_PlanRoom(m_wallId, kMaxPlans, next, full);
    if (full) {
        showInfo(tr("轮询超出数量!"));
        return;
    }
    if (numberText.isEmpty()) {
        showInfo(tr("轮询编号不能为空!"));
        return;
    }
    if (name.isEmpty()) {
        showInfo(tr("轮询名称不能为空!"));
        return;
    }
    const int number = numberText.toInt();
    const std::string nameBytes = name.toUtf8().toStdString();
    // The result says what is already taken on this wall: 1 for the number, 2 for the name.
    const int clash = m_wallType == 1 ? SQLiteDB::WallPlanTable().findPlanClash(m_wallId, number, nameBytes)
                                      : SQLiteDB::MatrixPlanTable().findPlanClash(m_wallId, number, nameBytes);
    if (clash == 1) {
        showInfo(tr("轮询编号不能重复!"));
        return;
    }
    if (clash == 2) {
        showInfo(tr("轮询名称不能重复!"));
        return;
    }
    const int steps = m_selScensTable->rowCount();
    if (steps == 0) {
        showInfo(tr("未添加任何场景，无效添加。"));
        return;
    }
    // A stored plan has room for this many steps; more would be lost silently.
    if (steps > kPlanMaxScenes) {
        showInfo(tr("轮询场景不能超过100个!"));
        return;
    }
    PlanInfo plan;
    // Zeroing first leaves the status at 0, so the plan is stored as stopped, and leaves the
    // unused steps empty.
    std::memset(&plan, 0, sizeof plan);
    plan.id = number;
    const QByteArray bytes = name.toUtf8();
    // Copies at most one byte less than the field holds, so the zero from memset stays as the
    // terminator.
    std::memcpy(plan.name, bytes.constData(), std::min<std::size_t>(bytes.size(), sizeof plan.name - 1));
    plan.wall_id = m_wallId;
    plan.scene_count = steps;
    // Row order becomes step order. The limit checked above also keeps row inside plan.scenes.
    for (int row = 0; row < steps; ++row) {
        plan.scenes[row].scene_id = m_selScensTable->item(row, 1)->text().toInt();
        // Takes the last accepted number, not the cell's text.
        plan.scenes[row].time = m_selScensTable->item(row, 3)->data(kStoredRole).toInt();
    }
    if (m_wallType == 1)
        SQLiteDB::WallPlanTable().insertOne(plan);
    else
        SQLiteDB::MatrixPlanTable().insertOne(plan);
    // Reads the list again so that the new plan appears and a fresh number is proposed. The steps
    // table is left filled and can serve as the start of another plan.
    fillPollTable();
    emit updateWallPlan();
}

// Shows the steps of the clicked plan, read from the database at each click.
void NewPlanFrame::onPlanItemClicked(QTableWidgetItem *item)
{
    if (!item)
        return;
    // Tested first, because the "more" row stands for no plan and has no number to look up.
    if (MoreRow::isMore(m_pollTable, item->row())) {
        loadPlanSlice();
        return;
    }
    const int number = planNumberAt(item->row());
    std::vector<PlanSceneInfo> steps;
    getPlanScens(number, steps);
    m_pollScensTable->clearContents();
    m_pollScensTable->setRowCount(0);
    for (const PlanSceneInfo &step : steps) {
        const int row = m_pollScensTable->rowCount();
        m_pollScensTable->insertRow(row);
        m_pollScensTable->setItem(row, 0, readOnlyItem(QString::number(step.scene_id)));
        m_pollScensTable->setItem(row, 1, nameItem(fixedText(step.name, sizeof step.name)));
        m_pollScensTable->setItem(row, 2, dwellItem(step.time));
    }
    if (!steps.empty())
        m_pollScensTable->setProperty(kPollIdProperty, number);
}

// Carries out a start or stop click. The wall's other plans are stopped first, in the list, the
// poll manager and the database, and then the clicked plan is started or ended.
void NewPlanFrame::onSetupPlan(int plan_id, int status)
{
    // The sending widget marks the row to leave alone, since it has already switched itself to the
    // new state.
    auto *clicked = qobject_cast<PollOpsWidget *>(sender());
    PollManager *runner = PollManager::instance();
    bool others = false;
    for (int row = 0; row < MoreRow::builtRows(m_pollTable); ++row) {
        PollOpsWidget *ops = opsAt(row);
        if (!ops || ops == clicked)
            continue;
        ops->setState(0);
        // Names only the wall, not a plan, so it has to come before startWallPlan below; called
        // afterwards it would end the plan just started.
        runner->endWallPlan(m_wallType, m_wallId);
        others = true;
    }
    // The wall runs one plan: every other one is stored stopped, built in the list or not.
    if (others || m_plansMore) {
        if (m_wallType == 1)
            SQLiteDB::WallPlanTable().endWallPlan(m_wallId);
        else
            SQLiteDB::MatrixPlanTable().endWallPlan(m_wallId);
    }
    if (status == 1) {
        // The poll manager is handed the steps themselves, so they are read before it starts.
        std::vector<PlanSceneInfo> steps;
        getPlanScens(plan_id, steps);
        if (m_wallType == 1)
            SQLiteDB::WallPlanTable().startPlan(m_wallId, plan_id, 0);
        else
            SQLiteDB::MatrixPlanTable().startPlan(m_wallId, plan_id, 0);
        qDebug() << "onSetupPlan() threadid:" << QThread::currentThreadId();
        runner->startWallPlan(m_wallType, m_wallId, plan_id, steps);
    } else {
        if (m_wallType == 1)
            SQLiteDB::WallPlanTable().endPlan(m_wallId, plan_id, 0);
        else
            SQLiteDB::MatrixPlanTable().endPlan(m_wallId, plan_id, 0);
        runner->endWallPlan(m_wallType, m_wallId);
    }
}

// Deletes the plan of the current row. Having no current row, or the "more" row, does nothing.
void NewPlanFrame::onDeleteBtnClicked()
{
    const int row = m_pollTable->currentRow();
    if (row < 0 || row >= MoreRow::builtRows(m_pollTable))
        return;
    const int number = planNumberAt(row);
    // Clears the steps shown only if they belong to this plan: with plan 4 shown, deleting plan 4
    // empties the table, while deleting plan 2 leaves it.
    if (m_pollScensTable->property(kPollIdProperty).toInt() == number) {
        m_pollScensTable->clearContents();
        m_pollScensTable->setRowCount(0);
        m_pollScensTable->setProperty(kPollIdProperty, -1);
    }
    // A running plan is ended before its record goes. The state comes from the row's widget, so
    // this has to happen before fillPollTable deletes that widget.
    if (PollOpsWidget *ops = opsAt(row); ops && ops->state() == 1)
        PollManager::instance()->endWallPlan(m_wallType, m_wallId);
    if (m_wallType == 1)
        SQLiteDB::WallPlanTable().deletePlan(m_wallId, number, 0);
    else
        SQLiteDB::MatrixPlanTable().deletePlan(m_wallId, number, 0);
    fillPollTable();
    emit updateWallPlan();
}

void NewPlanFrame::onApplyBtnClicked()
{
    emit signalApplyWallPlan(m_wallType, m_wallId, 0);
}
