/*
 * Builds the matrix dialog in code and keeps two views of the stored matrices in step: the records
 * in m_matrices and one icon for each, tied together by the id the icon carries. The slots start
 * from the clicked or current icon and use that id to reach the record. Adding checks the form,
 * writes the database and then extends both views. Deleting takes the matrix out of both views
 * first, tells its outputs, deletes the row, and lists the matrix again if the database still has
 * it. A stored add or delete sets m_changed for the opener.
 */
#include "wallsetup/genmatrixwalldlg.h"

#include "base/helpers.h"
#include "core/globaldata.h"
#include "core/prompt.h"
#include "core/uidata.h"
#include "db/matrixoutputtable.h"
#include "db/placetable.h"
#include "matrix/matrixbackgrounddlg.h"
#include "net/nodecommand.h"
#include "net/udpclient.h"
#include "scenes/pollmanager.h"
#include "wallsetup/addmatrixnodedlg.h"
#include "wallsetup/wallsetupresources.h"
#include "widgets/closecross.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <cstring>

namespace {

// Counts UTF-8 bytes, not characters: 21 three-byte characters make 63 bytes and pass onAdd, 22
// make 66 and are refused.
constexpr int kMaxNameBytes = 64;
constexpr int kMaxMatrixId = 255;
constexpr int kMaxDivision = 3;

// Returns a new item on each call, because the layout that receives it takes ownership; one spacer
// must not be added twice.
QSpacerItem *spacer()
{
    return new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
}

// A label and its field sharing the row's width equally.
QHBoxLayout *fieldRow(QLabel *label, QWidget *field)
{
    // Has no parent yet; the row gets its owner when the caller adds it to the main layout.
    auto *row = new QHBoxLayout;
    row->addWidget(label, 1);
    row->addWidget(field, 1);
    return row;
}

// The name without its zero padding, for comparing. strnlen stops at the end of the array, so a
// name that fills every byte without a terminator is still read within bounds.
QByteArray nameBytes(const MatrixInfo &matrix)
{
    return QByteArray(matrix.name, int(strnlen(matrix.name, sizeof matrix.name)));
}

} // namespace

GenMatrixWallDlg::GenMatrixWallDlg(QWidget *parent) : QDialog(parent)
{
    initWallSetupResources();
    // Must come first: loading the matrices below adds icons to m_list, which buildForm creates.
    buildForm();
    m_udp = new UDPClient(this);

    SQLiteDB::MatrixTable().getAll(m_matrices);
    for (const MatrixInfo &matrix : m_matrices)
        addMatrixItem(matrix);
    // Gives delete, bind and background a current item from the start. The id and name fields stay
    // empty, since they are filled by a click on an icon, not by a change of the current row.
    if (m_list->count() > 0)
        m_list->setCurrentRow(0);

    connect(m_list, &QListWidget::itemClicked, this, &GenMatrixWallDlg::onItemClicked);
    connect(m_addBtn, &QPushButton::clicked, this, &GenMatrixWallDlg::onAdd);
    connect(m_deleteBtn, &QPushButton::clicked, this, &GenMatrixWallDlg::onDelete);
    connect(m_addNodeBtn, &QPushButton::clicked, this, &GenMatrixWallDlg::onBind);
    connect(m_backgroundBtn, &QPushButton::clicked, this, &GenMatrixWallDlg::onSetBackImage);
}

GenMatrixWallDlg::~GenMatrixWallDlg() = default;

void GenMatrixWallDlg::buildForm()
{
    setObjectName(QStringLiteral("GenMatrixWallDlg"));
    setWindowTitle(tr("管理矩阵"));
    resize(1120, 640);
    setMinimumSize(560, 380);
    auto *main = new QVBoxLayout(this);

    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("listWidget"));
    m_list->setViewMode(QListView::IconMode);
    m_list->setIconSize(QSize(80, 80));
    m_list->setSizeIncrement(80, 80);
    m_list->setResizeMode(QListView::Adjust);
    m_list->setMovement(QListView::Static);
    m_list->setSpacing(10);
    m_list->setFlow(QListView::LeftToRight);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->horizontalScrollBar()->setEnabled(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    // The drag settings follow setMovement, because setting Static movement switches dragging off.
    // DragOnly lets an icon be dragged out while the list accepts no drops.
    m_list->setDragEnabled(true);
    m_list->setDragDropMode(QAbstractItemView::DragOnly);
    m_list->setDefaultDropAction(Qt::MoveAction);
    main->addWidget(m_list);

    auto button = [this](const char *name, const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setMinimumSize(120, 28);
        return b;
    };
    m_deleteBtn = button("deleteBtn", tr("删除矩阵"));
    m_addNodeBtn = button("addNodeBtn", tr("绑定节点"));
    m_backgroundBtn = button("backgroundBtn", tr("底图"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_deleteBtn);
    buttons->addWidget(m_addNodeBtn);
    buttons->addWidget(m_backgroundBtn);
    buttons->addItem(spacer());
    main->addLayout(buttons);

    auto label = [this](const QString &text, int minHeight) {
        auto *l = new QLabel(text, this);
        l->setMinimumSize(160, minHeight);
        return l;
    };
    m_id = new QLineEdit(this);
    m_id->setObjectName(QStringLiteral("matrixID"));
    // Owned by the field, so it is deleted with it. It restricts typing only; onAdd repeats the
    // range check on the final text.
    m_id->setValidator(new QIntValidator(0, kMaxMatrixId, m_id));
    main->addLayout(fieldRow(label(tr("ID"), 0), m_id));

    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("matrixName"));
    main->addLayout(fieldRow(label(tr("名称"), 0), m_name));

    auto *rowLabel = new QLabel(tr("显示行"), this);
    auto *colLabel = new QLabel(tr("显示列"), this);
    // These two fields are hidden and read-only below, yet onAdd still reads them, so a matrix
    // created from this form gets 3 rows and 3 columns.
    m_row = new QLineEdit(QStringLiteral("3"), this);
    m_row->setObjectName(QStringLiteral("matrixRow"));
    m_col = new QLineEdit(QStringLiteral("3"), this);
    m_col->setObjectName(QStringLiteral("matrixCol"));
    auto *division = new QHBoxLayout;
    for (QWidget *w : {static_cast<QWidget *>(rowLabel), static_cast<QWidget *>(m_row),
                       static_cast<QWidget *>(colLabel), static_cast<QWidget *>(m_col)}) {
        division->addWidget(w, 1);
        w->hide();
    }
    m_row->setReadOnly(true);
    m_col->setReadOnly(true);
    main->addLayout(division);

    m_audioMode = new QComboBox(this);
    m_audioMode->setObjectName(QStringLiteral("comboBox"));
    // onAdd stores the data of the chosen entry, while onItemClicked selects an entry by its
    // position. A change to the order here needs the same change there.
    m_audioMode->addItem(tr("同步开启音视频"), 0);
    m_audioMode->addItem(tr("只开视频"), 1);
    m_audioMode->setCurrentIndex(0);
    main->addLayout(fieldRow(label(tr("音视频模式"), 20), m_audioMode));

    m_protocol = new QComboBox(this);
    m_protocol->setObjectName(QStringLiteral("comboBox_2"));
    m_protocol->addItem(tr("udp组播"), 0);
    m_protocol->addItem(tr("tcp"), 1);
    // Data and position part here: the value 255 sits at position 2, which is also the preset
    // choice.
    m_protocol->addItem(tr("自动协议"), 255);
    m_protocol->setCurrentIndex(2);
    main->addLayout(fieldRow(label(tr("视频流模式"), 20), m_protocol));

    m_addBtn = button("addBtn", tr("新建矩阵"));
    auto *add = new QHBoxLayout;
    add->addItem(spacer());
    add->addWidget(m_addBtn);
    add->addItem(spacer());
    main->addLayout(add);
    addDialogCloseCross(this, main);
}

// Adds the icon only; the record has to be in m_matrices as well, or a click on the icon finds
// nothing. Passing m_list to the constructor already appends the item and hands it to the list, so
// no addItem call follows.
QListWidgetItem *GenMatrixWallDlg::addMatrixItem(const MatrixInfo &matrix)
{
    const QString name = fieldText(matrix.name);
    auto *item = new QListWidgetItem(QIcon(QStringLiteral(":/Resources/img/icon/wallicon.png")), name, m_list);
    item->setTextAlignment(Qt::AlignCenter);
    item->setBackground(QColor(Qt::transparent));
    item->setData(RoleName, name);
    // The key from icon to record. The slots look matrices up by this id, never by the visible
    // name.
    item->setData(RoleId, uint(matrix.id));
    item->setData(RoleAudioMode, matrix.audio_mode);
    item->setData(RoleProtocol, matrix.protocol);
    return item;
}

// Returns a pointer into m_matrices, or null for an unknown id. It is valid only until the vector
// next grows or loses an entry, so it must not be kept across an add or a delete.
const MatrixInfo *GenMatrixWallDlg::findMatrix(int id) const
{
    for (const MatrixInfo &matrix : m_matrices)
        if (matrix.id == id)
            return &matrix;
    return nullptr;
}

void GenMatrixWallDlg::showMessage(const QString &text)
{
    GlobalData::instance()->showInformation(tr("提示"), text, QMessageBox::Ok);
}

void GenMatrixWallDlg::onItemClicked(QListWidgetItem *item)
{
    if (!item)
        return;
    const MatrixInfo *matrix = findMatrix(int(item->data(RoleId).toUInt()));
    if (!matrix)
        return;
    m_name->setText(fieldText(matrix->name));
    m_id->setText(QString::number(matrix->id));
    // Any mode other than 1 shows the first entry.
    m_audioMode->setCurrentIndex(matrix->audio_mode == 1 ? 1 : 0);
    // The reverse of the entry data: 1 gives position 1, 255 gives position 2, and 0 or any other
    // value gives position 0.
    m_protocol->setCurrentIndex(matrix->protocol == 1 ? 1 : matrix->protocol == 255 ? 2 : 0);
}

// Every check runs before anything is written, and the first one that fails shows its message and
// leaves the form, the list and the database as they were.
void GenMatrixWallDlg::onAdd()
{
    const QString idText = m_id->text().trimmed();
    bool idOk = true;
    // An empty field means id 0, which the conflict check then refuses if matrix 0 is listed.
    // toInt clears idOk for text that is no int, including a number too large for one.
    const int id = idText.isEmpty() ? 0 : idText.toInt(&idOk);
    const int rows = m_row->text().toInt();
    const int cols = m_col->text().toInt();
    const int audioMode = m_audioMode->currentData().toInt();
    const int protocol = m_protocol->currentData().toInt();
    const QByteArray name = m_name->text().toUtf8();

    if (name.size() > kMaxNameBytes) {
        showMessage(tr("名字长度过长!"));
        return;
    }
    if (name.isEmpty()) {
        showMessage(tr("名字为空!"));
        return;
    }
    if (rows < 1 || cols < 1) {
        showMessage(tr("矩阵显示行列不能为0!"));
        return;
    }
    if (rows > kMaxDivision || cols > kMaxDivision) {
        showMessage(tr("矩阵显示行列大于3!"));
        return;
    }
    // The validator lets "300" stand as intermediate input; a matrix id is 0..255.
    if (!idOk || id < 0 || id > kMaxMatrixId) {
        showMessage(tr("矩阵ID超出范围(0-255)!"));
        return;
    }
    MatrixInfo matrix;
    // Clears the whole record, so the name bytes behind the text are zero and no field holds a
    // stray value.
    std::memset(&matrix, 0, sizeof matrix);
    matrix.id = id;
    // The record holds the name as it is stored: at most 63 bytes, cut between characters.
    setTextField(matrix.name, name);
    // Names are compared in their cut form. Two names of 64 ASCII letters that differ only in the
    // last letter both pass the length check, both become the same 63 bytes, and so count as a
    // conflict.
    const QByteArray stored = nameBytes(matrix);
    for (const MatrixInfo &other : m_matrices) {
        if (other.id == id || nameBytes(other) == stored) {
            showMessage(tr("矩阵ID或名字和已存在的矩阵有冲突！"));
            return;
        }
    }
    matrix.sort = 0;
    matrix.row = rows;
    matrix.col = cols;
    matrix.place_id = 0;
    matrix.audio_mode = audioMode;
    matrix.protocol = protocol;
    if (!saveMatrix(matrix)) {
        showMessage(tr("矩阵保存失败!"));
        return;
    }
    // Uses the record saveMatrix appended, which carries the place it chose; the local one still
    // has place 0.
    addMatrixItem(m_matrices.back());
}

// Works on its own copy, so that it can fill in place_id without changing the caller's record.
bool GenMatrixWallDlg::saveMatrix(MatrixInfo matrix)
{
    if (findMatrix(matrix.id))
        return false;
    std::vector<PlaceInfo> places;
    SQLiteDB::PlaceTable placeTable;
    placeTable.getList(places, UIData::instance()->getCurrentUserId());
    // Chooses the matrix's place. With none stored, place 1 is created and used; with exactly one,
    // that one is used; with two or more the choice stays open and place_id keeps the caller's
    // value, 0 from onAdd.
    if (places.empty()) {
        PlaceInfo place;
        std::memset(&place, 0, sizeof place);
        place.id = 1;
        setTextField(place.name, (tr("场所") + QStringLiteral("_1")).toUtf8());
        place.sort = 0;
        placeTable.insertOne(place);
        matrix.place_id = 1;
    } else if (places.size() == 1) {
        matrix.place_id = places.front().id;
    }
    // A matrix that was not stored is neither listed nor counted as a change.
    if (SQLiteDB::MatrixTable().insertOne(matrix) != 0)
        return false;
    m_matrices.push_back(matrix);
    m_changed = true;
    return true;
}

void GenMatrixWallDlg::onDelete()
{
    QListWidgetItem *item = m_list->currentItem();
    if (!item)
        return;
    // Matrix 0 holds every decoder of no wall; without it they would belong nowhere.
    if (item->data(RoleId).toUInt() == 0) {
        showMessage(tr("默认矩阵不能删除!"));
        return;
    }
    const int answer = GlobalData::instance()->showMessageBox(tr("提示"), tr("确定删除吗?"),
                                                              QMessageBox::Yes | QMessageBox::Default,
                                                              QMessageBox::No | QMessageBox::Escape);
    if (answer != QMessageBox::Yes)
        return;
    // Copied before the item is deleted, since every later step needs the id.
    const int id = int(item->data(RoleId).toUInt());
    m_list->removeItemWidget(item);
    // Deleting a QListWidgetItem also removes it from its list.
    delete item;
    for (auto it = m_matrices.begin(); it != m_matrices.end(); ++it) {
        if (it->id == id) {
            // Erasing invalidates the iterator, so the loop has to end here.
            m_matrices.erase(it);
            break;
        }
    }
    // The type 0 means a matrix; the wall page passes 1 for a wall.
    PollManager::instance()->endWallPlan(0, id);
    // Must run before deleteOne, because the addresses are read from the stored output rows of
    // this matrix.
    sendDeleteFrames(id);
    if (SQLiteDB::MatrixTable().deleteOne(id) != 0) {
        // The matrix is still stored: list it again as the database has it.
        MatrixInfo matrix;
        std::memset(&matrix, 0, sizeof matrix);
        // Lists it again only when the row can be read and the id is not listed already, so no
        // icon is doubled. It returns at the end of the list as the current item, and m_changed is
        // not set.
        if (SQLiteDB::MatrixTable().getOne(id, matrix) == 0 && !findMatrix(id)) {
            m_matrices.push_back(matrix);
            m_list->setCurrentItem(addMatrixItem(matrix));
        }
        showMessage(tr("矩阵删除失败!"));
        return;
    }
    m_changed = true;
}

void GenMatrixWallDlg::sendDeleteFrames(int matrixId)
{
    std::vector<MatrixOutputInfo> outputs;
    SQLiteDB::MatrixOutputTable().getList(matrixId, outputs);
    QStringList ips;
    for (const MatrixOutputInfo &output : outputs)
        ips << fieldText(output.ip);
    // One call covers all addresses; for a matrix without outputs the list is empty.
    sendMatrixDeletionFrames(*m_udp, ips);
}

// Hands the dialog the full record, so an icon without a record opens nothing.
void GenMatrixWallDlg::onBind()
{
    QListWidgetItem *item = m_list->currentItem();
    if (!item)
        return;
    const MatrixInfo *matrix = findMatrix(int(item->data(RoleId).toUInt()));
    if (!matrix)
        return;
    AddMatrixNodeDlg dialog(this);
    dialog.setMatrixInfo(*matrix);
    Prompt::current()->exec(&dialog);
}

void GenMatrixWallDlg::onSetBackImage()
{
    QListWidgetItem *item = m_list->currentItem();
    if (!item)
        return;
    // Needs only the id, so unlike onBind it makes no record lookup.
    MatrixBackgroundDlg dialog(int(item->data(RoleId).toUInt()));
    Prompt::current()->exec(&dialog);
}

// Sets the flag that add and delete set. Nothing here clears it, so one change keeps changed()
// true for the life of the dialog.
void GenMatrixWallDlg::onDataChange()
{
    m_changed = true;
}

// Does nothing, as does onCancel: adds and deletes are stored at once, which leaves nothing to
// confirm or take back.
void GenMatrixWallDlg::onOK() {}

void GenMatrixWallDlg::onCancel() {}
