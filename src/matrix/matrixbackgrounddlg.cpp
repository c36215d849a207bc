/*
 * Puts one picture on many decoder outputs as their background, and takes it away again. Add
 * copies the checked rows into m_picked and builds a thumbnail for each, and Import loads
 * m_picture; Apply and Clear then work from m_picked, so a checkbox changed later counts only
 * after another Add. Apply scales, saves, records and uploads, then waits in the busy indicator's
 * event loop until sendFinish sees the last report. Apart from this a timer drives discovery:
 * onTimeOut closes one round of searches and starts the next, while onSignalGetNode takes in the
 * answers.
 */
#include "matrix/matrixbackgrounddlg.h"

#include "base/helpers.h"
#include "core/globaldata.h"
#include "core/prompt.h"
#include "matrix/matrixnodevirscreen.h"
#include "net/filetcpthread.h"
#include "net/nodecommand.h"
#include "base/picturecheck.h"
#include "net/udpsearchthread.h"
#include "net/uploadbatch.h"
#include "widgets/closecross.h"
#include "widgets/progressdialog.h"
#include "widgets/sorttableitems.h"
#include "widgets/statecolors.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonObject>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The only decoder model that takes background pictures.
constexpr int kBackgroundModel = 53;
constexpr quint16 kPicturePort = 9720;
// Width of the second copy saved for each output. The height follows the ratio: 1920x1080 becomes
// 1280x720, and a narrower picture is enlarged.
constexpr int kClientWidth = 1280;
// Also the time an output has to answer: one that stays silent for a whole interval is shown
// offline at the next tick.
constexpr int kCheckIntervalMs = 3000;

} // namespace

// The order matters: buildForm creates the table that loadOutputTable fills, and the search signal
// is connected before the first round of searches goes out.
MatrixBackgroundDlg::MatrixBackgroundDlg(int matrixId, QWidget *parent)
    : QDialog(parent),
      m_matrixId(matrixId),
      m_bkDir(GlobalData::instance()->userDir() + QStringLiteral("/bk")),
      m_uploads(new UploadBatch(this)),
      m_loading(new ProgressDialog),
      m_timer(new QTimer(this)),
      m_search(new UdpSearchThread(DiscoveryEndpoints::standard(), this))
{
    buildForm();
    SQLiteDB::MatrixOutputTable().getList(m_matrixId, m_outputs);
    loadOutputTable();

    connect(m_table->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &MatrixBackgroundDlg::onTableWidgetHeadClicked1);
    connect(m_addBtn, &QPushButton::clicked, this, &MatrixBackgroundDlg::onAddBtnClicked);
    connect(m_importBtn, &QPushButton::clicked, this, &MatrixBackgroundDlg::onImportBtnClicked);
    connect(m_applyBtn, &QPushButton::clicked, this, &MatrixBackgroundDlg::onApplyBtnClicked);
    connect(m_clearBtn, &QPushButton::clicked, this, &MatrixBackgroundDlg::onClearBtnClicked);
    connect(m_search, QOverload<QString, QString, int, int>::of(&UdpSearchThread::signalGetNode), this,
            &MatrixBackgroundDlg::onSignalGetNode);
    connect(m_uploads, &UploadBatch::reported, this, &MatrixBackgroundDlg::sendFinish);

    // Called directly so that the first search does not wait for the timer. Nothing has answered
    // yet, so this also turns every row offline, whatever state the database gave, until its
    // output answers.
    onTimeOut();
    m_timer->setInterval(kCheckIntervalMs);
    connect(m_timer, &QTimer::timeout, this, &MatrixBackgroundDlg::onTimeOut);
    m_timer->start();
}

MatrixBackgroundDlg::~MatrixBackgroundDlg()
{
    // The batch (a child) stops its remaining workers.
    m_awaitingUploads = false;
    m_timer->stop();
    m_loading->stopAnimation();
    m_loading->hide();
    // Created without a parent, so it is deleted by hand; the timer, the search and the batch are
    // children and go with the dialog.
    delete m_loading;
}

void MatrixBackgroundDlg::buildForm()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("MatrixBackgroundDlg"));
    resize(1200, 700);
    setWindowTitle(tr("底图设置"));

    m_table = new QTableWidget(this);
    m_table->setObjectName(QStringLiteral("tableWidget"));
    m_addBtn = new QPushButton(tr("添加"), this);
    m_addBtn->setObjectName(QStringLiteral("addBtn"));
    m_addBtn->setMinimumSize(100, 28);
    m_preview = new QWidget(this);
    m_preview->setObjectName(QStringLiteral("widget"));
    m_importBtn = new QPushButton(tr("导入"), this);
    m_importBtn->setObjectName(QStringLiteral("importBtn"));
    m_importBtn->setMinimumSize(100, 28);
    m_applyBtn = new QPushButton(tr("应用"), this);
    m_applyBtn->setObjectName(QStringLiteral("applyBtn"));
    m_applyBtn->setFixedSize(100, 28);
    m_clearBtn = new QPushButton(tr("清除"), this);
    m_clearBtn->setObjectName(QStringLiteral("clearBtn"));
    m_clearBtn->setFixedSize(100, 28);

    auto *top = new QHBoxLayout;
    top->addWidget(m_table, 1);
    top->addWidget(m_addBtn);
    top->addWidget(m_preview, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    bottom->addWidget(m_importBtn);
    bottom->addWidget(m_applyBtn);
    bottom->addWidget(m_clearBtn);
    bottom->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    auto *main = new QVBoxLayout(this);
    main->addLayout(top);
    main->addLayout(bottom);
    addDialogCloseCross(this, main);

    // Not yet attached to the preview area; layoutThumbnails installs it when the first thumbnails
    // are laid out.
    m_grid = new QGridLayout;
    m_grid->setContentsMargins(10, 10, 10, 10);
    m_grid->setSpacing(10);

    m_table->setColumnCount(5);
    m_table->setHorizontalHeaderLabels({tr("全选"), tr("ID"), tr("IP地址"), tr("状态"), tr("输出分辨率")});
    const int widths[] = {50, 60, 168, 80, 180};
    for (int c = 0; c < 5; ++c)
        m_table->setColumnWidth(c, widths[c]);
    QHeaderView *header = m_table->horizontalHeader();
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setStretchLastSection(true);
    header->setSortIndicator(0, Qt::AscendingOrder);
    m_table->setShowGrid(true);
    m_table->verticalHeader()->setVisible(false);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
}

// Takes only outputs of kBackgroundModel, so m_outputs can hold more entries than the table has
// rows. Rows and m_rowData are appended to, never emptied, which suits the single call from the
// constructor.
void MatrixBackgroundDlg::loadOutputTable()
{
    m_addresses.clear();
    for (const MatrixOutputInfo &output : m_outputs) {
        if (output.dev_model != kBackgroundModel)
            continue;
        const QString ip = fieldText(output.ip);
        // Outputs sharing an address each get a row, but the address is searched once per round.
        if (!m_addresses.contains(ip))
            m_addresses << ip;
        m_rowData.push_back(std::make_unique<MatrixOutputUserData>(output));
        const int row = m_table->rowCount();
        m_table->insertRow(row);
        auto *check = new QTableWidgetItem;
        check->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        check->setCheckState(Qt::Unchecked);
        // The cell holds a bare pointer and m_rowData owns the record. Each record is its own heap
        // object, so the pointer survives growth of the vector and sorting of the rows; m_rowData
        // must keep its records as long as the rows exist.
        check->setData(RoleUserData, QVariant::fromValue(static_cast<void *>(m_rowData.back().get())));
        check->setData(RoleId, uint(output.id));
        check->setData(RoleIp, ip);
        check->setData(RoleWidth, output.width);
        check->setData(RoleHeight, output.height);
        check->setData(RoleOnline, output.state != 0 ? 1 : 0);
        check->setData(RoleHz, output.hz);
        m_table->setItem(row, 0, check);
        // Sorted as numbers, so id 10 follows id 9.
        m_table->setItem(row, 1, new NumberTableWidgetItem(QString::number(output.id)));
        m_table->setItem(row, 2, new IPTableWidgetItem(ip));
        m_table->setItem(row, 3, new QTableWidgetItem);
        setRowOnline(row, output.state != 0);
        m_table->setItem(row, 4, new QTableWidgetItem(QString::asprintf("%dx%d@%d", output.width, output.height,
                                                                         output.hz)));
    }
}

// The state is kept twice, as data of the first cell and as text and colour of the fourth.
// Changing it through here keeps the two in step.
void MatrixBackgroundDlg::setRowOnline(int row, bool online)
{
    if (QTableWidgetItem *first = m_table->item(row, 0))
        first->setData(RoleOnline, online ? 1 : 0);
    if (QTableWidgetItem *state = m_table->item(row, 3)) {
        state->setText(online ? tr("在线") : tr("离线"));
        state->setForeground(online ? kOnlineTextColor : kOfflineTextColor);
    }
}

void MatrixBackgroundDlg::showMessage(const QString &text)
{
    GlobalData::instance()->showInformation(tr("提示"), text, QMessageBox::Ok);
}

void MatrixBackgroundDlg::onTableWidgetHeadClicked1(int column)
{
    // The first column acts as a check-all switch. It flips its own flag without looking at the
    // boxes: if the user has checked every row by hand, the first click still checks all and only
    // the second unchecks them.
    if (column == 0) {
        m_checkAll = !m_checkAll;
        for (int row = 0; row < m_table->rowCount(); ++row)
            if (QTableWidgetItem *first = m_table->item(row, 0))
                first->setCheckState(m_checkAll ? Qt::Checked : Qt::Unchecked);
        return;
    }
    // One order flag serves all columns: a first click on the ID sorts ascending, and a click on
    // the address after it sorts descending.
    m_table->sortItems(column, m_sortOrder);
    m_sortOrder = m_sortOrder == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
}

// Rows without an answer since the last tick go offline, then a new round begins. An output that
// answers at 1 s is kept at the 3 s tick; if it then stays silent, the 6 s tick turns it offline.
void MatrixBackgroundDlg::onTimeOut()
{
    for (int row = 0; row < m_table->rowCount(); ++row) {
        const QString ip = m_table->item(row, 0)->data(RoleIp).toString();
        if (!ip.isEmpty() && m_answered.contains(ip))
            continue;
        setRowOnline(row, false);
    }
    // Emptied only after the rows were judged and before the new searches, so an answer counts for
    // one round.
    m_answered.clear();
    for (const QString &ip : qAsConst(m_addresses))
        m_search->search(ip);
}

void MatrixBackgroundDlg::onSignalGetNode(QString ip, QString, int, int)
{
    if (!m_answered.contains(ip))
        m_answered << ip;
    // No stop at the first match, because several rows may share the address. Rows are found by
    // address, not by a remembered index, since sorting moves them.
    for (int row = 0; row < m_table->rowCount(); ++row) {
        const QString rowIp = m_table->item(row, 0)->data(RoleIp).toString();
        if (!rowIp.isEmpty() && rowIp == ip)
            setRowOnline(row, true);
    }
}

void MatrixBackgroundDlg::onSearchFinish() {}

// Abandons a running upload and ends the busy indicator. The batch is replaced, not reused, so a
// pointer taken from uploads() earlier is no longer valid after this.
void MatrixBackgroundDlg::stopUploads()
{
    if (m_uploads->running()) {
        // Releasing the batch stops the workers that have not reported.
        disconnect(m_uploads, nullptr, this, nullptr);
        delete m_uploads;
        m_uploads = new UploadBatch(this);
        // The connection made in the constructor went with the old batch; without this one the
        // next upload would never end its busy indicator.
        connect(m_uploads, &UploadBatch::reported, this, &MatrixBackgroundDlg::sendFinish);
    }
    m_awaitingUploads = false;
    m_loading->stopAnimation();
    m_loading->hide();
}

// Rebuilds the selection from scratch: uploads for the old one are dropped first, then thumbnails
// and m_picked are emptied together, so that entry i of one belongs to entry i of the other.
void MatrixBackgroundDlg::onAddBtnClicked()
{
    stopUploads();
    for (MatrixNodeVirScreen *thumb : qAsConst(m_thumbs)) {
        m_grid->removeWidget(thumb);
        // Hidden at once because deleteLater leaves the widget alive until control returns to the
        // event loop.
        thumb->hide();
        thumb->deleteLater();
    }
    m_thumbs.clear();
    m_picked.clear();
    for (int row = 0; row < m_table->rowCount(); ++row) {
        QTableWidgetItem *first = m_table->item(row, 0);
        if (first->checkState() != Qt::Checked)
            continue;
        const auto *data = static_cast<const MatrixOutputUserData *>(first->data(RoleUserData).value<void *>());
        if (data && data->output.dev_model == kBackgroundModel)
            m_picked << data->output;
    }
    if (!m_picked.isEmpty())
        layoutThumbnails();
}

void MatrixBackgroundDlg::layoutThumbnails()
{
    // A QGridLayout keeps rows and columns it once had. Without this reset a smaller selection
    // would still give space to the empty ones of the previous grid.
    for (int r = 0; r < m_rows; ++r)
        m_grid->setRowStretch(r, 0);
    for (int c = 0; c < m_cols; ++c)
        m_grid->setColumnStretch(c, 0);
    const int n = m_picked.size();
    // The square root is rounded to the nearest whole number and the rows rounded up. Five outputs
    // give 2 columns and 3 rows; seven give 2.65, so 3 columns and 3 rows.
    m_cols = qMax(1, int(std::floor(std::sqrt(double(n)) + 0.5)));
    m_rows = (n + m_cols - 1) / m_cols;
    // Only equal values within one direction matter here: all rows share the height evenly, and
    // all columns the width.
    for (int r = 0; r < m_rows; ++r)
        m_grid->setRowStretch(r, m_cols);
    for (int c = 0; c < m_cols; ++c)
        m_grid->setColumnStretch(c, m_rows);
    for (int i = 0; i < n; ++i) {
        auto *thumb = new MatrixNodeVirScreen(m_preview);
        thumb->setOutputInfo(m_picked.at(i));
        m_grid->addWidget(thumb, i / m_cols, i % m_cols);
        m_thumbs << thumb;
    }
    if (m_preview->layout() != m_grid)
        m_preview->setLayout(m_grid);
    qDebug() << "m_gridLayout " << m_grid->columnCount() << m_grid->rowCount();
}

void MatrixBackgroundDlg::onImportBtnClicked()
{
    const QString file = Prompt::current()->openFileName(this, tr("选择图片"), QDir::homePath(),
                                                         Prompt::pictureFilter());
    if (file.isEmpty())
        return;
    if (!QFileInfo::exists(file)) {
        showMessage(tr("加载底图失败，文件不存在"));
        return;
    }
    QImage picture;
    if (readCheckedPicture(file, &picture) != PictureRead::Loaded) {
        showMessage(tr("加载底图失败，图片分辨率过大或者图片异常"));
        return;
    }
    // Replaced only once the file has passed the checks, so a cancelled or failed import leaves
    // the earlier picture ready to apply.
    m_picture = picture;
    for (MatrixNodeVirScreen *thumb : qAsConst(m_thumbs))
        thumb->setImage(file);
}

void MatrixBackgroundDlg::onApplyBtnClicked()
{
    if (m_picture.isNull()) {
        showMessage(tr("背景图片不存在"));
        return;
    }
    // One batch at a time: a second request is ignored while workers are still running.
    if (m_uploads->running())
        return;
    generateDirectorys(m_bkDir);
    QList<QPair<QString, FileTcpJob>> uploads;
    for (const MatrixOutputInfo &output : qAsConst(m_picked)) {
        // The address becomes part of a file name: only a dotted IPv4 address is used.
        const QString ip = fieldText(output.ip);
        if (!isValidIpv4(ip)) {
            qWarning().noquote() << "background skipped for an output without a valid address";
            continue;
        }
        // Without a resolution there is no size to scale to; the output is passed over and the
        // others go on.
        if (output.width <= 0 || output.height <= 0)
            continue;
        // The ratio is ignored on purpose of an exact fit: the whole picture fills the output, so
        // a 4:3 picture is stretched on a 16:9 output.
        const QImage scaled =
            m_picture.scaled(output.width, output.height, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        if (scaled.isNull())
            continue;
        const QString mainName = QStringLiteral("matrix_bk_%1_%2_.jpg").arg(m_matrixId).arg(ip);
        const QString clientName = QStringLiteral("client_matrix_bk_%1_%2_.jpg").arg(m_matrixId).arg(ip);
        const QString mainFile = m_bkDir + QLatin1Char('/') + mainName;
        // A main picture that cannot be written counts as missing: an older file of that
        // name must not go out in its place.
        const bool mainSaved = scaled.save(mainFile, "JPG");
        scaled.scaledToWidth(kClientWidth, Qt::FastTransformation).save(m_bkDir + QLatin1Char('/') + clientName, "JPG");
        if (!mainSaved || !QFileInfo::exists(mainFile))
            continue;
        uploads.append(qMakePair(ip, FileTcpJob::make(FileMsgHeader::kCmdPicture, mainFile)));
        // Stored relative to the user directory, whereas mainFile is the full path that the upload
        // reads.
        SQLiteDB::MatrixOutputTable().updatePic(m_matrixId, ip.toStdString(),
                                                (QStringLiteral("bk/") + mainName).toStdString(),
                                                (QStringLiteral("bk/") + clientName).toStdString());
    }
    if (uploads.isEmpty())
        return;
    m_awaitingUploads = m_uploads->start(uploads, kPicturePort);
    qDebug() << "setLoadingStatus " << uploads.size();
    if (!m_awaitingUploads)
        return;
    // The indicator has no parent widget, so it is placed in screen coordinates; 50 is half its
    // side of 100.
    const QPoint centre = mapToGlobal(rect().center());
    m_loading->setGeometry(centre.x() - 50, centre.y() - 50, 100, 100);
    m_loading->setSize(100, 100);
    m_loading->startAnimation();
    // Blocks here while events still run, so the reports reach sendFinish, and hiding the
    // indicator there lets this return.
    m_loading->exec();
}

// Runs once per report and acts on the last: with three uploads the first two return early while
// some are pending. The argument is only logged, as the failures are read from the batch.
void MatrixBackgroundDlg::sendFinish(bool success)
{
    qDebug() << "MatrixBackgroundDlg::sendFinish " << success << m_uploads->pending();
    if (!m_awaitingUploads || m_uploads->pending() > 0)
        return;
    m_awaitingUploads = false;
    m_loading->stopAnimation();
    m_loading->hide();
    // Only failures are told: the busy indicator's end is the confirmation.
    const QStringList failed = m_uploads->failed();
    if (!failed.isEmpty())
        showMessage(tr("底图上传失败：%1").arg(failed.join(QStringLiteral(", "))));
}

void MatrixBackgroundDlg::onClearBtnClicked()
{
    for (MatrixNodeVirScreen *thumb : qAsConst(m_thumbs))
        thumb->clearImage();
    QJsonObject command;
    command.insert(QStringLiteral("cmd"), QStringLiteral("clearbgimage"));
    for (const MatrixOutputInfo &output : qAsConst(m_picked)) {
        const QString ip = fieldText(output.ip);
        sendJsonToNode(ip, command);
        SQLiteDB::MatrixOutputTable().deletePic(m_matrixId, ip.toStdString());
    }
    // With the picture gone, Apply refuses until another one is imported. The picked outputs and
    // their thumbnails stay.
    m_picture = QImage();
    if (!m_thumbs.isEmpty())
        showMessage(tr("清除成功"));
}
