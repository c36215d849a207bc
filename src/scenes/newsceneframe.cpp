#include "scenes/newsceneframe.h"

#include "core/globaldata.h"
#include "core/prompt.h"
#include "core/uidata.h"
#include "db/dbworker.h"
#include "db/matrixplantable.h"
#include "db/matrixscenetable.h"
#include "db/wallplantable.h"
#include "db/wallscenetable.h"
#include "widgets/closecross.h"
#include "widgets/morerow.h"
#include "widgets/statebanner.h"
#include "widgets/lightsurface.h"
#include "widgets/surfacecolors.h"

#include <QCheckBox>
#include <QDebug>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QRegExpValidator>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstring>
#include <memory>

namespace {

constexpr int kNameBytes = 63;

// The longest whole-character start of text whose UTF-8 form fits in `limit` bytes.
QString cutToBytes(const QString &text, int limit)
{
    return QString::fromUtf8(UIData::cutUtf8(text, limit));
}

QString sceneName(const SceneInfo &scene)
{
    return QString::fromUtf8(scene.name, static_cast<int>(strnlen(scene.name, sizeof scene.name)));
}

// The scene tables of a wall (type 1) or a matrix (any other type), on any thread.
int readScenePage(int wallType, int wallId, const SQLiteDB::SliceKey &after, int limit, std::vector<SceneInfo> &rows,
                  std::vector<SQLiteDB::SliceKey> &keys)
{
    return wallType == 1 ? SQLiteDB::WallSceneTable().Get_ScenePage(wallId, after, limit, rows, keys)
                         : SQLiteDB::MatrixSceneTable().Get_ScenePage(wallId, after, limit, rows, keys);
}

// The panel: a plain background of its own, so nothing of the page shows inside it.
class ScenePanel : public QWidget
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

NewSceneFrame::NewSceneFrame(QWidget *parent) : EditorOverlay(parent)
{
    setObjectName(QStringLiteral("NewSceneFrame"));
    setWindowTitle(QStringLiteral("Frame"));
    resize(621, 570);
    // A child of the page, not a window: the page shows around the panel.
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::StrongFocus);

    m_panel = new ScenePanel(this);
    markLightSurface(m_panel);
    m_panel->setObjectName(QStringLiteral("PopWidget"));
    m_panel->setGeometry(9, 9, 521, 501);
    auto *layout = new QVBoxLayout(m_panel);
    layout->setSpacing(6);
    layout->setContentsMargins(9, 9, 9, 9);

    auto *first = new QHBoxLayout;
    m_numberLabel = new QLabel(tr("编号"), m_panel);
    m_numberLabel->setObjectName(QStringLiteral("label"));
    m_numberLabel->setFixedWidth(80);
    m_numberLabel->setMinimumHeight(48);
    m_nameLabel = new QLabel(tr("名称"), m_panel);
    m_nameLabel->setObjectName(QStringLiteral("label_2"));
    m_nameLabel->setMinimumSize(36, 48);
    m_closeBtn = new QToolButton(m_panel);
    m_closeBtn->setObjectName(QStringLiteral("newSFrameExBtn"));
    m_closeBtn->setMinimumSize(48, 48);
    setCloseCross(m_closeBtn, kLightPanelColor);
    first->addWidget(m_numberLabel);
    first->addWidget(m_nameLabel, 1);
    first->addWidget(m_closeBtn);
    layout->addLayout(first);

    auto *second = new QHBoxLayout;
    m_numberEdit = new QLineEdit(m_panel);
    m_numberEdit->setObjectName(QStringLiteral("lineEdit"));
    m_numberEdit->setMinimumSize(80, 36);
    m_numberEdit->setMaximumWidth(80);
    m_nameEdit = new QLineEdit(m_panel);
    m_nameEdit->setObjectName(QStringLiteral("lineEdit_2"));
    m_nameEdit->setMinimumHeight(36);
    m_audioBox = new QCheckBox(tr("音频"), m_panel);
    m_audioBox->setObjectName(QStringLiteral("checkBox"));
    m_audioBox->hide();
    second->addWidget(m_numberEdit);
    second->addWidget(m_nameEdit);
    second->addWidget(m_audioBox);
    layout->addLayout(second);

    m_listLabel = new QLabel(tr("场景列表"), m_panel);
    m_listLabel->setObjectName(QStringLiteral("label_3"));
    m_listLabel->setFixedHeight(38);
    layout->addWidget(m_listLabel);
    m_table = new QTableWidget(0, 3, m_panel);
    m_table->setObjectName(QStringLiteral("tableWidget"));
    m_table->setHorizontalHeaderLabels({tr("全选"), tr("编号"), tr("名称")});
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
    m_table->setColumnWidth(0, 50);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->verticalHeader()->hide();
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(m_table, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_saveBtn = new QPushButton(tr("保存"), m_panel);
    m_saveBtn->setObjectName(QStringLiteral("newSFrameSaveBtn"));
    m_applyBtn = new QPushButton(tr("应用"), m_panel);
    m_applyBtn->setObjectName(QStringLiteral("newSFrameApplyBtn"));
    m_deleteBtn = new QPushButton(tr("删除"), m_panel);
    m_deleteBtn->setObjectName(QStringLiteral("newSFrameDelBtn"));
    for (QPushButton *button : {m_saveBtn, m_applyBtn, m_deleteBtn}) {
        button->setMinimumSize(140, 36);
        buttons->addWidget(button);
    }
    buttons->addStretch();
    layout->addLayout(buttons);

    m_numberEdit->setValidator(
        new QRegExpValidator(QRegExp(QStringLiteral("^(0|[1-9]{1}[0-9]{0,1})$")), m_numberEdit));

    connectRename();
    connect(m_saveBtn, &QPushButton::clicked, this, &NewSceneFrame::onSubmitClicked, Qt::QueuedConnection);
    connect(m_deleteBtn, &QPushButton::clicked, this, &NewSceneFrame::onDeleteBtnClicked, Qt::QueuedConnection);
    connect(m_applyBtn, &QPushButton::clicked, this, &NewSceneFrame::onApplyBtnClicked, Qt::QueuedConnection);
    connect(m_nameEdit, &QLineEdit::textChanged, this, &NewSceneFrame::onTextInput, Qt::QueuedConnection);
    connect(m_table->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &NewSceneFrame::onTableWidgetHeadClicked);
    connect(m_closeBtn, &QToolButton::clicked, this, &NewSceneFrame::signalExit);
    connect(m_table, &QTableWidget::cellClicked, this, &NewSceneFrame::onItemClicked);
    // The editor covers the page's banner: it says the same itself.
    (new StateBanner(this))->followDatabase();
}

void NewSceneFrame::connectRename()
{
    connect(m_table, &QTableWidget::cellChanged, this, &NewSceneFrame::onCellChanged,
            Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
}

void NewSceneFrame::disconnectRename()
{
    disconnect(m_table, &QTableWidget::cellChanged, this, &NewSceneFrame::onCellChanged);
}

void NewSceneFrame::setWall(int wallType, int wallID)
{
    m_wallType = wallType;
    m_wallId = wallID;
    m_selectAll = false;
    if (!showsItsWall()) {
        // A proposal made for another wall is none for this one: the fields say they wait.
        m_numberEdit->clear();
        m_nameEdit->clear();
        m_numberEdit->setPlaceholderText(tr("读取中…"));
        m_nameEdit->setPlaceholderText(tr("读取中…"));
    }
    loadScenes();
}

void NewSceneFrame::readList(int wallType, int wallId, const SQLiteDB::SliceKey &after, bool first, ListRows &out)
{
    out = ListRows();
    readScenePage(wallType, wallId, after, kSlice + 1, out.scenes, out.keys);
    if (!first)
        return;
    if (wallType == 1)
        SQLiteDB::WallSceneTable().Get_NextSceneId(wallId, out.next);
    else
        SQLiteDB::MatrixSceneTable().Get_NextSceneId(wallId, out.next);
}

void NewSceneFrame::loadScenes()
{
    // Read by the database thread after the writes queued before it (this editor's own
    // among them): a read of the GUI thread fails while they wait on the file, and would
    // show an empty list. The list shows what it showed until the rows come; the banner
    // says meanwhile that the file keeps the operator waiting.
    const quint64 serial = ++m_listSerial;
    m_reading = true;
    const int wallType = m_wallType;
    const int wallId = m_wallId;
    auto rows = std::make_shared<ListRows>();
    DbWorker::instance()->post(
        [wallType, wallId, rows] { readList(wallType, wallId, SQLiteDB::SliceKey(), true, *rows); }, this,
        [this, serial, rows] {
            if (serial != m_listSerial)
                return;
            // What the operator typed while the fields waited stays.
            const bool typed = !showsItsWall() && !(m_numberEdit->text().isEmpty() && m_nameEdit->text().isEmpty());
            showList(std::move(*rows), !typed);
        },
        QStringLiteral("the scene editor's list of %1 %2").arg(wallType).arg(wallId));
}

bool NewSceneFrame::refusedWhileReading()
{
    if (showsItsWall())
        return false;
    Prompt::current()->notice(tr("提示"), tr("正在读取场景列表，请稍后再操作"));
    return true;
}

void NewSceneFrame::showList(ListRows rows, bool propose)
{
    m_reading = false;
    m_shownType = m_wallType;
    m_shownId = m_wallId;
    m_numberEdit->setPlaceholderText(QString());
    m_nameEdit->setPlaceholderText(QString());
    const bool renaming = disconnect(m_table, &QTableWidget::cellChanged, this, &NewSceneFrame::onCellChanged);
    m_table->clearContents();
    m_table->setRowCount(0);
    m_scenes.clear();
    m_after = SQLiteDB::SliceKey();
    addSlice(std::move(rows.scenes), rows.keys);
    if (propose) {
        m_numberEdit->setText(QString::number(rows.next));
        m_nameEdit->setText(tr("场景_") + QString::number(rows.next));
    }
    if (renaming)
        connectRename();
}

void NewSceneFrame::loadSlice()
{
    // A second press of "more" before the slice came would read the same slice again; the
    // list of another wall goes on from none of this wall's rows.
    if (m_sliceReading || refusedWhileReading())
        return;
    m_sliceReading = true;
    const quint64 serial = m_listSerial;
    const int wallType = m_wallType;
    const int wallId = m_wallId;
    const SQLiteDB::SliceKey after = m_after;
    auto rows = std::make_shared<ListRows>();
    DbWorker::instance()->post([wallType, wallId, after, rows] { readList(wallType, wallId, after, false, *rows); },
                               this,
                               [this, serial, rows] {
                                   m_sliceReading = false;
                                   // A list read anew since starts from its first slice.
                                   if (serial == m_listSerial)
                                       addSlice(std::move(rows->scenes), rows->keys);
                               },
                               QStringLiteral("more of the scene editor's list"));
}

void NewSceneFrame::addSlice(std::vector<SceneInfo> scenes, const std::vector<SQLiteDB::SliceKey> &keys)
{
    const bool more = SQLiteDB::keepSlice(scenes, keys, kSlice, m_after);
    // Building the rows is no rename.
    const bool renaming = disconnect(m_table, &QTableWidget::cellChanged, this, &NewSceneFrame::onCellChanged);
    MoreRow::set(m_table, false);
    for (const SceneInfo &scene : scenes) {
        const int row = m_table->rowCount();
        m_table->insertRow(row);
        auto *check = new QTableWidgetItem;
        check->setFlags(check->flags() & ~Qt::ItemIsEditable);
        check->setData(Qt::UserRole, scene.id);
        check->setCheckState(m_selectAll ? Qt::Checked : Qt::Unchecked);
        auto *number = new QTableWidgetItem(QString::number(scene.id));
        number->setFlags(number->flags() & ~Qt::ItemIsEditable);
        auto *name = new QTableWidgetItem(sceneName(scene));
        name->setFlags(name->flags() & ~Qt::ItemIsEditable);
        m_table->setItem(row, 0, check);
        m_table->setItem(row, 1, number);
        m_table->setItem(row, 2, name);
        m_scenes.push_back(scene);
    }
    MoreRow::set(m_table, more);
    if (renaming)
        connectRename();
}

void NewSceneFrame::onItemClicked(int row)
{
    if (MoreRow::isMore(m_table, row))
        loadSlice();
}

QString NewSceneFrame::storedName(int row) const
{
    return sceneName(m_scenes[static_cast<std::size_t>(row)]);
}

int NewSceneFrame::checkInput() const
{
    // What the fields alone tell; a number or name taken is asked of the file by the save.
    if (m_numberEdit->text().isEmpty())
        return 3;
    if (m_nameEdit->text().isEmpty())
        return 4;
    return 0;
}

void NewSceneFrame::showCheckMessage(int code)
{
    QString text;
    switch (code) {
    case 1:
        text = tr("场景编号不能重复!");
        break;
    case 2:
        text = tr("场景名称不能重复!");
        break;
    case 3:
        text = tr("场景编号不能为空!");
        break;
    case 4:
        text = tr("场景名称不能为空!");
        break;
    case 5:
        text = tr("场景存在轮询中,先删除轮询再删除场景!");
        break;
    default:
        return;
    }
    GlobalData::instance()->showInformation(tr("提示"), text, QMessageBox::Ok);
}

void NewSceneFrame::onSubmitClicked()
{
    const int code = checkInput();
    // Fields empty only because this wall's rows are still to come are not the operator's.
    if (code != 0 && refusedWhileReading())
        return;
    if (code != 0) {
        showCheckMessage(code);
        return;
    }
    // The check for a number or name taken and the save run together on the database
    // thread, after the writes queued before (the live windows the scene saves): what is
    // said comes from the file, and a file that keeps the save waiting delays it (the
    // banner says so) rather than failing it or calling a number taken. Asked of the table,
    // which may hold more scenes than the list built.
    const int wallType = m_wallType;
    const int wallId = m_wallId;
    const int number = m_numberEdit->text().toInt();
    const QByteArray name = m_nameEdit->text().toUtf8();
    struct Saved
    {
        int clash = 0;
        int rc = 0;
        ListRows list;
    };
    auto saved = std::make_shared<Saved>();
    DbWorker::instance()->post(
        [wallType, wallId, number, name, saved] {
            *saved = Saved();
            const std::string bytes = name.toStdString();
            const int clash = wallType == 1 ? SQLiteDB::WallSceneTable().findSceneClash(wallId, number, bytes)
                                            : SQLiteDB::MatrixSceneTable().findSceneClash(wallId, number, bytes);
            if (clash == 1 || clash == 2) {
                saved->clash = clash;
                return;
            }
            saved->rc = wallType == 1 ? SQLiteDB::WallSceneTable().Create_Scene(wallId, number, name.constData(), 1)
                                      : SQLiteDB::MatrixSceneTable().Create_Scene(wallId, number, name.constData(), 1);
            readList(wallType, wallId, SQLiteDB::SliceKey(), true, saved->list);
        },
        this,
        [this, wallType, wallId, number, saved] {
            if (saved->clash != 0) {
                showCheckMessage(saved->clash);
                return;
            }
            if (wallType == m_wallType && wallId == m_wallId) {
                ++m_listSerial;
                showList(std::move(saved->list));
            }
            if (saved->rc != 0) {
                // Nothing was stored: the nodes must not be told to save it.
                GlobalData::instance()->showInformation(tr("提示"), tr("场景保存失败!"), QMessageBox::Ok);
                return;
            }
            emit updateWallScene();
            emit signalSaveWallScene(wallType, wallId, number);
        },
        QStringLiteral("scene %1 of %2 %3 saved").arg(number).arg(wallType).arg(wallId));
}

void NewSceneFrame::onDeleteBtnClicked()
{
    std::vector<int> checked;
    const int rows = MoreRow::builtRows(m_table);
    for (int row = 0; row < rows; ++row) {
        QTableWidgetItem *check = m_table->item(row, 0);
        if (check && check->checkState() == Qt::Checked)
            checked.push_back(check->data(Qt::UserRole).toInt());
    }
    if (checked.empty())
        return;
    // The rows checked are those of another wall's list.
    if (refusedWhileReading())
        return;
    // Checked against the plans and deleted on the database thread: the nodes and the
    // other PCs hear of a delete only once the file took it (the report runs after the
    // commit), and a delete the file refused is told to the operator.
    const int wallType = m_wallType;
    const int wallId = m_wallId;
    struct Deleted
    {
        bool used = false;
        std::vector<int> done;
        int failed = 0;
        ListRows list;
    };
    auto deleted = std::make_shared<Deleted>();
    DbWorker::instance()->post(
        [wallType, wallId, checked, deleted] {
            *deleted = Deleted();
            for (int id : checked) {
                const int used = wallType == 1 ? SQLiteDB::WallPlanTable().checkPlanSceneExist(wallId, id)
                                               : SQLiteDB::MatrixPlanTable().checkPlanSceneExist(wallId, id);
                if (used == 0) {
                    deleted->used = true;
                    return;
                }
            }
            for (int id : checked) {
                const int rc = wallType == 1 ? SQLiteDB::WallSceneTable().Delete_Scene(wallId, id, 0)
                                             : SQLiteDB::MatrixSceneTable().Delete_Scene(wallId, id, 0);
                if (rc == 0)
                    deleted->done.push_back(id);
                else
                    ++deleted->failed;
            }
            readList(wallType, wallId, SQLiteDB::SliceKey(), true, deleted->list);
        },
        this,
        [this, wallType, wallId, deleted] {
            if (deleted->used) {
                showCheckMessage(5);
                return;
            }
            for (int id : deleted->done)
                emit signalDeleteWallScene(wallType, wallId, id);
            if (wallType == m_wallType && wallId == m_wallId) {
                ++m_listSerial;
                showList(std::move(deleted->list));
            }
            if (!deleted->done.empty())
                emit updateWallScene();
            if (deleted->failed > 0)
                GlobalData::instance()->showInformation(tr("提示"), tr("场景删除失败!"), QMessageBox::Ok);
        },
        QStringLiteral("scenes of %1 %2 deleted").arg(wallType).arg(wallId));
}

void NewSceneFrame::onApplyBtnClicked()
{
    const int answer = GlobalData::instance()->showMessageBox(
        tr("提示"), tr("确定要将所有场景应用下发到节点吗？"), QMessageBox::Yes | QMessageBox::Default,
        QMessageBox::No | QMessageBox::Escape);
    if (answer == QMessageBox::Yes)
        emit signalApplyWallScene(m_wallType, m_wallId, 0);
}

void NewSceneFrame::onTextInput(const QString &)
{
    // Read again: the queued text may be older than what the field holds now.
    const QString text = m_nameEdit->text();
    if (text.toUtf8().size() < kNameBytes + 1)
        return;
    const QString cut = cutToBytes(text, kNameBytes);
    m_nameEdit->setText(cut);
    m_nameEdit->setCursorPosition(cut.size());
    qDebug() << "text len" << cut.toUtf8().size();
}

void NewSceneFrame::onCellChanged(int row, int column)
{
    if (column != 2 || row < 0 || row >= static_cast<int>(m_scenes.size()))
        return;
    QTableWidgetItem *item = m_table->item(row, 2);
    if (!item)
        return;
    QString text = item->text();
    for (int other = 0; other < MoreRow::builtRows(m_table); ++other) {
        if (other == row)
            continue;
        QTableWidgetItem *otherItem = m_table->item(other, 2);
        qDebug() << "NewSceneFrame::onCellChanged" << text << (otherItem ? otherItem->text() : QString());
        if (otherItem && otherItem->text() == text) {
            GlobalData::instance()->showInformation(tr("提示"), tr("修改不成功：场景名称重复！"), QMessageBox::Ok);
            disconnectRename();
            item->setText(storedName(row));
            connectRename();
            return;
        }
    }
    if (text.toUtf8().size() > kNameBytes) {
        const int answer = GlobalData::instance()->showMessageBox(
            tr("提示"), tr("场景名称过长，是否需要自动截取到合适的长度保存呢？"), QMessageBox::Yes, QMessageBox::No);
        if (answer != QMessageBox::Yes)
            return;
        text = cutToBytes(text, kNameBytes);
        disconnectRename();
        item->setText(text);
        connectRename();
    }
    SceneInfo &scene = m_scenes[static_cast<std::size_t>(row)];
    std::memset(scene.name, 0, sizeof scene.name);
    const QByteArray bytes = text.toUtf8();
    std::memcpy(scene.name, bytes.constData(), std::min<std::size_t>(bytes.size(), sizeof scene.name - 1));
    // Stored by the database thread, in order with the other writes.
    const int wallType = m_wallType;
    const int wallId = m_wallId;
    const SceneInfo renamed = scene;
    DbWorker::instance()->post(
        [wallType, wallId, renamed] {
            if (wallType == 1)
                SQLiteDB::WallSceneTable().Rename_Scene(wallId, renamed.id, renamed.name);
            else
                SQLiteDB::MatrixSceneTable().Rename_Scene(wallId, renamed.id, renamed.name);
        },
        nullptr, {}, QStringLiteral("scene %1 of %2 %3 renamed").arg(renamed.id).arg(wallType).arg(wallId));
}

void NewSceneFrame::onTableWidgetHeadClicked(int col)
{
    disconnectRename();
    if (col == 0) {
        m_selectAll = !m_selectAll;
        for (int row = 0; row < MoreRow::builtRows(m_table); ++row)
            if (QTableWidgetItem *check = m_table->item(row, 0))
                check->setCheckState(m_selectAll ? Qt::Checked : Qt::Unchecked);
    }
    connectRename();
}

void NewSceneFrame::resizeEvent(QResizeEvent *event)
{
    EditorOverlay::resizeEvent(event);
    int w = width() * 3 / 5;
    int h = height() * 4 / 5;
    if (w < 480)
        w = width();
    if (h < 480)
        h = height();
    m_panel->setGeometry((width() - w) / 2, (height() - h) / 2, w, h);
}
