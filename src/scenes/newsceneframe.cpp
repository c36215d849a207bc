#include "scenes/newsceneframe.h"

#include "core/globaldata.h"
#include "core/uidata.h"
#include "db/matrixplantable.h"
#include "db/matrixscenetable.h"
#include "db/wallplantable.h"
#include "db/wallscenetable.h"
#include "widgets/closecross.h"
#include "widgets/morerow.h"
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
    loadScenes();
}

void NewSceneFrame::loadScenes()
{
    m_table->clearContents();
    m_table->setRowCount(0);
    m_scenes.clear();
    m_after = SQLiteDB::SliceKey();
    loadSlice();
    int next = 0;
    if (m_wallType == 1)
        SQLiteDB::WallSceneTable().Get_NextSceneId(m_wallId, next);
    else
        SQLiteDB::MatrixSceneTable().Get_NextSceneId(m_wallId, next);
    m_numberEdit->setText(QString::number(next));
    m_nameEdit->setText(tr("场景_") + QString::number(next));
}

void NewSceneFrame::loadSlice()
{
    std::vector<SceneInfo> scenes;
    std::vector<SQLiteDB::SliceKey> keys;
    if (m_wallType == 1)
        SQLiteDB::WallSceneTable().Get_ScenePage(m_wallId, m_after, kSlice + 1, scenes, keys);
    else
        SQLiteDB::MatrixSceneTable().Get_ScenePage(m_wallId, m_after, kSlice + 1, scenes, keys);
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
    const QString number = m_numberEdit->text();
    const QString name = m_nameEdit->text();
    if (number.isEmpty())
        return 3;
    if (name.isEmpty())
        return 4;
    // Asked of the table, which may hold more scenes than the list built.
    const int id = number.toInt();
    const std::string bytes = name.toUtf8().toStdString();
    const int clash = m_wallType == 1 ? SQLiteDB::WallSceneTable().findSceneClash(m_wallId, id, bytes)
                                      : SQLiteDB::MatrixSceneTable().findSceneClash(m_wallId, id, bytes);
    return clash == 1 || clash == 2 ? clash : 0;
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
    if (code != 0) {
        showCheckMessage(code);
        return;
    }
    const int number = m_numberEdit->text().toInt();
    disconnectRename();
    const QByteArray name = m_nameEdit->text().toUtf8();
    int rc;
    if (m_wallType == 1)
        rc = SQLiteDB::WallSceneTable().Create_Scene(m_wallId, number, name.constData(), 1);
    else
        rc = SQLiteDB::MatrixSceneTable().Create_Scene(m_wallId, number, name.constData(), 1);
    loadScenes();
    if (rc == 0) {
        emit updateWallScene();
        emit signalSaveWallScene(m_wallType, m_wallId, number);
    } else {
        // Nothing was stored: the nodes must not be told to save it.
        GlobalData::instance()->showInformation(tr("提示"), tr("场景保存失败!"), QMessageBox::Ok);
    }
    connectRename();
}

void NewSceneFrame::onDeleteBtnClicked()
{
    const int rows = MoreRow::builtRows(m_table);
    for (int row = 0; row < rows; ++row) {
        QTableWidgetItem *check = m_table->item(row, 0);
        if (!check || check->checkState() != Qt::Checked)
            continue;
        const int id = check->data(Qt::UserRole).toInt();
        const int used = m_wallType == 1 ? SQLiteDB::WallPlanTable().checkPlanSceneExist(m_wallId, id)
                                         : SQLiteDB::MatrixPlanTable().checkPlanSceneExist(m_wallId, id);
        if (used == 0) {
            showCheckMessage(5);
            return;
        }
    }
    disconnectRename();
    bool deleted = false;
    for (int row = 0; row < rows; ++row) {
        QTableWidgetItem *check = m_table->item(row, 0);
        if (!check || check->checkState() != Qt::Checked)
            continue;
        const int id = check->data(Qt::UserRole).toInt();
        if (m_wallType == 1)
            SQLiteDB::WallSceneTable().Delete_Scene(m_wallId, id, 0);
        else
            SQLiteDB::MatrixSceneTable().Delete_Scene(m_wallId, id, 0);
        deleted = true;
        emit signalDeleteWallScene(m_wallType, m_wallId, id);
    }
    if (deleted) {
        loadScenes();
        emit updateWallScene();
    }
    connectRename();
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
    if (m_wallType == 1)
        SQLiteDB::WallSceneTable().Rename_Scene(m_wallId, scene.id, scene.name);
    else
        SQLiteDB::MatrixSceneTable().Rename_Scene(m_wallId, scene.id, scene.name);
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
