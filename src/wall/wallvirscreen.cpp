/*
 * Shows the background picture of one wall or one matrix output and sends it to the decoders.
 * setWallInfo picks the target and reloads its record, cells and stored pictures; the other steps
 * work on that state. setBackgroundImage changes only the pictures in memory, and applyBackground
 * turns m_source into JPEG files and passes them to applyToWall or applyToOutput. Those store the
 * paths, emit the signal and start the upload batch, whose reports arrive in sendFinish. While
 * uploads run, a modal indicator blocks in a nested event loop until sendFinish closes it.
 */
#include "wall/wallvirscreen.h"

#include "base/helpers.h"
#include "base/logtext.h"
#include "core/globaldata.h"
#include "net/filetcpthread.h"
#include "net/nodecommand.h"
#include "base/picturecheck.h"
#include "net/projectpackage.h"
#include "net/replaycommands.h"
#include "net/uploadbatch.h"
#include "widgets/progressdialog.h"

#include <QBuffer>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QMessageBox>
#include <QPainter>
#include <QPen>

#include <cstring>


namespace {

// The only decoder model that takes background pictures.
constexpr int kBackgroundModel = 53;
constexpr quint16 kPicturePort = 9720;
// Walls wider or higher than this get their picture at half size.
constexpr int kMaxPictureSide = 30720;
// Width of the reduced copy saved under the client name; its height follows from the proportions.
constexpr int kClientWidth = 1280;

const QColor kFrameColor(100, 100, 100);
const QColor kFillColor(210, 226, 241);
const QColor kGridColor(170, 255, 255);

// Replaces the file's content. A write that takes fewer bytes than given counts as a failure, on
// which applyBackground stops before anything is stored or sent.
bool writeMainPicture(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

} // namespace

WallVirScreen::WallVirScreen(QWidget *parent)
    : QWidget(parent), m_uploads(new UploadBatch(this)), m_loading(new ProgressDialog)
{
    // Both records start zeroed, so before the first setWallInfo supportsBackground sees model 0
    // and answers false, and paintEvent finds no address and draws only the frame.
    std::memset(&m_wall, 0, sizeof m_wall);
    std::memset(&m_output, 0, sizeof m_output);
    setObjectName(QStringLiteral("scenePreviewWidget"));
    resize(400, 300);
    // The batch emits this for its reports; sendFinish decides from the pending count whether one
    // was the last.
    connect(m_uploads, &UploadBatch::reported, this, &WallVirScreen::sendFinish);
}

WallVirScreen::~WallVirScreen()
{
    // The batch (a child) stops its remaining workers.
    m_awaitingUploads = false;
    // The dialog is made without a parent, so no widget deletes it and it has to go here. The flag
    // cleared above makes a late sendFinish return before it touches the dialog.
    m_loading->stopAnimation();
    m_loading->hide();
    delete m_loading;
}

// Switches the preview to another target. Cells and boundaries are dropped first because only the
// wall branch fills them again; an output has neither.
void WallVirScreen::setWallInfo(int wallType, int wallId, const QString &ip)
{
    m_wallType = wallType;
    m_wallId = wallId;
    m_ip = ip;
    m_cells.clear();
    m_rowBounds.clear();
    m_colBounds.clear();
    if (wallType == 1) {
        // The record is cleared before the lookup, so a field the lookup leaves alone holds zero
        // and not the previous wall's value.
        std::memset(&m_wall, 0, sizeof m_wall);
        SQLiteDB::WallTable().getOne(wallId, m_wall);
        SQLiteDB::WallNodeTable().getWallNodeList(wallId, m_cells);
        // Needs m_cells already filled, since the boundaries are summed from the cells.
        computeBoundaries();
        loadStoredPictures(m_wall.pic_path, m_wall.client_pic_path);
    } else {
        std::memset(&m_output, 0, sizeof m_output);
        SQLiteDB::MatrixOutputTable().getOne(wallId, ip.toStdString(), m_output);
        loadStoredPictures(m_output.pic_path, m_output.client_pic_path);
    }
    update();
}

// Builds the running sums of row heights and column widths in one pass. The first cell met with
// the next expected row or column number adds its size. Four cells of 1920 x 1080 in two rows and
// two columns, listed row by row, give rows 0, 1080, 2160 and columns 0, 1920, 3840. The list must
// bring the numbers in rising order: after a gap no later row or column is added.
void WallVirScreen::computeBoundaries()
{
    int row = 0;
    int col = 0;
    int rowSum = 0;
    int colSum = 0;
    for (const WallNodeInfo &cell : m_cells) {
        if (cell.row == row) {
            // The leading 0 goes in with the first match only, so a wall without cells keeps empty
            // lists and paintEvent draws no grid lines.
            if (m_rowBounds.isEmpty())
                m_rowBounds << 0;
            rowSum += cell.height;
            m_rowBounds << rowSum;
            ++row;
        }
        if (cell.col == col) {
            if (m_colBounds.isEmpty())
                m_colBounds << 0;
            colSum += cell.width;
            m_colBounds << colSum;
            ++col;
        }
    }
}

QString WallVirScreen::storedPicture(const QString &relative) const
{
    // The path may come from another operator PC's database: only names below the user
    // folder are read.
    const QByteArray name = relative.toUtf8();
    QString path;
    // Any result other than Ok ends in an empty string, which loadStoredPictures treats as no
    // picture.
    if (resolvePackageEntry(GlobalData::instance()->userDir(), name, false, &path) == EntryPath::Ok)
        return path;
    qWarning().noquote() << "background picture not loaded, missing or outside the user folder:"
                         << escapedForLog(name);
    return QString();
}

// Both pictures are cleared first, so a target without a stored picture does not keep showing the
// previous one. An empty main path ends the load even if a client path is set.
void WallVirScreen::loadStoredPictures(const char *picPath, const char *clientPicPath)
{
    m_source = QImage();
    m_shown = QImage();
    // The scan for the terminating null is capped by the field size, because a path may fill its
    // field completely. The cap comes from the wall record for both kinds of target.
    const QString main = QString::fromUtf8(picPath, int(strnlen(picPath, sizeof m_wall.pic_path)));
    if (main.isEmpty())
        return;
    const QString client =
        QString::fromUtf8(clientPicPath, int(strnlen(clientPicPath, sizeof m_wall.client_pic_path)));
    const QString mainFile = storedPicture(main);
    if (!mainFile.isEmpty())
        m_source = checkedPicture(mainFile);
    const QString clientFile = client.isEmpty() ? QString() : storedPicture(client);
    if (!clientFile.isEmpty())
        m_shown = checkedPicture(clientFile);
}

// A wall is judged by its node type, an output by its device model.
bool WallVirScreen::supportsBackground() const
{
    return m_wallType == 1 ? m_wall.node_type == kBackgroundModel : m_output.dev_model == kBackgroundModel;
}

void WallVirScreen::showMessage(const QString &text)
{
    GlobalData::instance()->showInformation(tr("提示"), text, QMessageBox::Ok);
}

// Changes the preview only: nothing is written, stored or sent until applyBackground runs.
void WallVirScreen::setBackgroundImage(const QString &filePath)
{
    if (!supportsBackground()) {
        showMessage(tr("该节点类型不支持底图"));
        return;
    }
    if (!QFileInfo::exists(filePath)) {
        showMessage(tr("加载底图失败，文件不存在"));
        return;
    }
    // Read into a local image, so a picture that is refused leaves the current preview as it was.
    QImage picture;
    if (readCheckedPicture(filePath, &picture) != PictureRead::Loaded) {
        showMessage(tr("加载底图失败，图片分辨率过大或者图片异常"));
        return;
    }
    m_source = picture;
    m_shown = picture;
    update();
}

void WallVirScreen::applyBackground()
{
    if (!supportsBackground()) {
        showMessage(tr("该节点类型不支持底图"));
        return;
    }
    if (m_source.isNull()) {
        showMessage(tr("背景图片不存在"));
        return;
    }
    // While a batch is running the request is dropped without a message, before any file under
    // "bk" is rewritten.
    if (m_uploads->running())
        return;
    const QString bkName = QStringLiteral("bk");
    const QString bkDir = GlobalData::instance()->userDir() + QLatin1Char('/') + bkName;
    generateDirectorys(bkDir);
    QString mainName;
    QString clientName;
    QImage scaled;
    if (m_wallType == 1) {
        mainName = QStringLiteral("wall_bk_%1_.jpg").arg(m_wallId);
        clientName = QStringLiteral("client_wall_bk_%1_.jpg").arg(m_wallId);
        int w = m_wall.ledw;
        int h = m_wall.ledh;
        // One side over the limit halves both, which keeps the proportions: 38400 x 2160 becomes
        // 19200 x 1080. applyToWall works the factor 2 out again from the widths.
        if (w > kMaxPictureSide || h > kMaxPictureSide) {
            w /= 2;
            h /= 2;
        }
        // A side of zero or less leaves the scaled picture null, and the check below ends the run.
        if (w > 0 && h > 0)
            scaled = m_source.scaled(w, h, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    } else {
        const QString ip = fieldText(m_output.ip);
        mainName = QStringLiteral("matrix_bk_%1_%2_.jpg").arg(m_wallId).arg(ip);
        clientName = QStringLiteral("client_matrix_bk_%1_%2_.jpg").arg(m_wallId).arg(ip);
        // The address is part of the file names, so without a valid one nothing is scaled and
        // nothing gets written.
        if (isValidIpv4(ip) && m_output.width > 0 && m_output.height > 0)
            scaled = m_source.scaled(m_output.width, m_output.height, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    }
    if (scaled.isNull())
        return;
    const QString mainFile = bkDir + QLatin1Char('/') + mainName;
    const QString clientFile = bkDir + QLatin1Char('/') + clientName;
    // A main picture that cannot be written counts as missing: an older file of that name
    // must not go out in its place.
    // The wall's parts are cut from these bytes as written, never from the file read back.
    QByteArray mainJpeg;
    QBuffer mainBuffer(&mainJpeg);
    const bool mainSaved = mainBuffer.open(QIODevice::WriteOnly) && scaled.save(&mainBuffer, "JPG")
                           && writeMainPicture(mainFile, mainJpeg);
    // The height follows the width: a picture of 3840 x 2160 is saved as 1280 x 720.
    scaled.scaledToWidth(kClientWidth, Qt::FastTransformation).save(clientFile, "JPG");
    if (!mainSaved) {
        showMessage(tr("文件不存在"));
        return;
    }
    if (m_wallType == 1)
        applyToWall(bkDir, mainFile, clientFile, QImage::fromData(mainJpeg, "JPG"));
    else
        applyToOutput(mainFile, clientFile, bkName + QLatin1Char('/') + mainName,
                      bkName + QLatin1Char('/') + clientName);
}

// Cuts one piece per cell at the cell's place on the wall and queues it for the cell's address.
// Cells without a valid address or a usable position are skipped, and the others still go out.
void WallVirScreen::applyToWall(const QString &bkDir, const QString &mainFile, const QString &clientFile,
                                const QImage &loaded)
{
    if (loaded.isNull()) {
        showMessage(tr("文件不存在"));
        return;
    }
    // How many wall pixels one picture pixel stands for: 38400 / 19200 gives 2, equal widths give
    // 1. The lower bound of 1 keeps the divisions below from dividing by zero.
    const int ratio = (m_wall.ledw == loaded.width()) ? 1 : qMax(1, m_wall.ledw / loaded.width());
    QList<QPair<QString, FileTcpJob>> uploads;
    for (const WallNodeInfo &cell : m_cells) {
        const QString ip = fieldText(cell.ip);
        if (!isValidIpv4(ip))
            continue;
        // Row and column index the boundary lists directly, so a number beyond them must not get
        // through. With rows 0 and 2 only, the list is 0 and one height, and row 2 is skipped.
        if (cell.row < 0 || cell.col < 0 || cell.row >= m_rowBounds.size() || cell.col >= m_colBounds.size())
            continue;
        const int x = m_colBounds.at(cell.col);
        const int y = m_rowBounds.at(cell.row);
        const int w = cell.width;
        const int h = cell.height;
        // For ratio 2, a cell of 1920 x 1080 at x 1920 is copied from x 960 as 960 x 540 and then
        // enlarged to the cell's full size.
        QImage piece = ratio == 1 ? loaded.copy(x, y, w, h)
                                  : loaded.copy(x / ratio, y / ratio, w / ratio, h / ratio)
                                        .scaled(w, h, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        if (piece.isNull())
            continue;
        if (m_wall.timing != 1 && (w != m_wall.unitw || h != m_wall.unith) && m_wall.unitw > 0 && m_wall.unith > 0) {
            // The decoder shows a whole unit: the piece sits in its top-left corner.
            QImage unit(m_wall.unitw, m_wall.unith, QImage::Format_BGR888);
            unit.fill(Qt::black);
            QPainter painter(&unit);
            painter.drawImage(QRect(0, 0, w, h), piece);
            painter.end();
            piece = unit;
        }
        const QString file =
            bkDir + QStringLiteral("/wall_bk_%1_%2_%3_.jpg").arg(m_wallId).arg(cell.row).arg(cell.col);
        // Only a piece written now goes out, never an older file of that name.
        if (piece.save(file, "JPG") && QFileInfo::exists(file))
            uploads.append(qMakePair(ip, FileTcpJob::make(FileMsgHeader::kCmdPicture, file)));
    }
    const QString relMain = QStringLiteral("bk/") + QFileInfo(mainFile).fileName();
    const QString relClient = QStringLiteral("bk/") + QFileInfo(clientFile).fileName();
    // The paths are stored and announced before the upload starts, and also when there is no piece
    // to send. A failed upload does not take them back.
    SQLiteDB::WallTable().updatePic(m_wallId, relMain.toStdString(), relClient.toStdString());
    emit signalSetBackground(1, m_wallId, QString(), relMain, relClient);
    qWarning() << "set wall backgroud1 " << uploads.size();
    // Without uploads no report would come to close the busy indicator, so it must not be opened.
    if (uploads.isEmpty())
        return;
    qWarning() << "set wall backgroud " << uploads.size();
    // The flag has to be set before the indicator opens, because sendFinish runs inside the
    // indicator's event loop and ignores reports while the flag is false.
    m_awaitingUploads = m_uploads->start(uploads, kPicturePort);
    qWarning() << "setLoadingStatus " << uploads.size();
    if (m_awaitingUploads)
        setLoadingStatus(true);
}

// Sends the whole scaled picture to the output's one decoder as a batch of a single job, with the
// same order of storing, announcing and uploading as for a wall.
void WallVirScreen::applyToOutput(const QString &mainFile, const QString &clientFile, const QString &relMain,
                                  const QString &relClient)
{
    Q_UNUSED(clientFile)
    if (!QFileInfo::exists(mainFile)) {
        showMessage(tr("文件不存在"));
        return;
    }
    const QString ip = fieldText(m_output.ip);
    SQLiteDB::MatrixOutputTable().updatePic(m_wallId, ip.toStdString(), relMain.toStdString(),
                                            relClient.toStdString());
    emit signalSetBackground(0, m_wallId, ip, relMain, relClient);
    QList<QPair<QString, FileTcpJob>> uploads{qMakePair(ip, FileTcpJob::make(FileMsgHeader::kCmdPicture, mainFile))};
    m_awaitingUploads = m_uploads->start(uploads, kPicturePort);
    if (m_awaitingUploads)
        setLoadingStatus(true);
}

void WallVirScreen::sendFinish(bool success)
{
    qWarning() << "WallVirScreen::sendFinish " << success << m_uploads->pending();
    // Reports before the last one only reach the log. The argument does not decide the outcome,
    // which is read from the batch's list of failures.
    if (!m_awaitingUploads || m_uploads->pending() > 0)
        return;
    // Cleared first, so a further report cannot announce the same batch twice.
    m_awaitingUploads = false;
    setLoadingStatus(false);
    // Success only when every upload reached its node.
    const QStringList failed = m_uploads->failed();
    if (failed.isEmpty())
        showMessage(tr("设置成功"));
    else
        showMessage(tr("底图上传失败：%1").arg(failed.join(QStringLiteral(", "))));
}

// Sends the clear command first, then deletes the stored paths and tells the views. For an output
// all of this depends on a valid address.
void WallVirScreen::clearBackground()
{
    if (!supportsBackground()) {
        showMessage(tr("该节点类型不支持底图"));
        return;
    }
    QJsonObject command;
    command.insert(QStringLiteral("cmd"), QStringLiteral("clearbgimage"));
    if (m_wallType == 1) {
        for (const WallNodeInfo &cell : m_cells)
            sendJsonToNode(fieldText(cell.ip), command);
        SQLiteDB::WallTable().deletePic(m_wallId);
        emit signalClearBackground(1, m_wallId, QString());
        showMessage(tr("清除成功"));
    } else {
        const QString ip = fieldText(m_output.ip);
        if (isValidIpv4(ip)) {
            sendJsonToNode(ip, command);
            SQLiteDB::MatrixOutputTable().deletePic(m_wallId, ip.toStdString());
            emit signalClearBackground(0, m_wallId, ip);
            showMessage(tr("清除成功"));
        }
    }
    // The preview is emptied in both branches, also when the output had no valid address.
    m_source = QImage();
    m_shown = QImage();
    update();
}

void WallVirScreen::setLoadingStatus(bool on)
{
    if (on) {
        // The dialog has no parent, so its position is in screen coordinates. Half of its 100
        // pixels is taken off each way: a centre at 700, 400 puts its corner at 650, 350.
        const QPoint centre = mapToGlobal(rect().center());
        m_loading->setGeometry(centre.x() - 50, centre.y() - 50, 100, 100);
        m_loading->setSize(100, 100);
        m_loading->startAnimation();
        // Returns only after the other branch has hidden the dialog, so callers make this their
        // last step.
        m_loading->exec();
    } else {
        m_loading->stopAnimation();
        m_loading->hide();
    }
}

void WallVirScreen::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect area = rect();
    if (m_wallType == 1) {
        if (m_shown.isNull())
            painter.fillRect(area, kFillColor);
        else
            painter.drawImage(area.topLeft(), m_shownCopy.at(m_shown, area.size()));
        // Both sides are divisors below, and a zeroed record has them at 0.
        if (m_wall.ledw > 0 && m_wall.ledh > 0) {
            painter.setPen(QPen(kGridColor, 1.5, Qt::SolidLine));
            // Held in 64 bits so that widget size times wall pixels cannot overflow.
            const qint64 w = width();
            const qint64 h = height();
            for (int b : qAsConst(m_rowBounds)) {
                // Maps wall pixels to the widget: boundary 1080 of a wall 2160 high lands at 270
                // in a widget 540 high.
                const int y = int(h * b / m_wall.ledh);
                painter.drawLine(0, y, width(), y);
            }
            for (int b : qAsConst(m_colBounds)) {
                const int x = int(w * b / m_wall.ledw);
                painter.drawLine(x, 0, x, height());
            }
        }
    } else if (m_output.ip[0] != '\0') {
        if (m_shown.isNull())
            painter.fillRect(area, kFillColor);
        else
            painter.drawImage(area.topLeft(), m_shownCopy.at(m_shown, area.size()));
        QFont font = painter.font();
        font.setPointSize(16);
        painter.setFont(font);
        painter.setPen(QColor(QStringLiteral("#0000ff")));
        painter.drawText(area, int(Qt::Alignment(0x85)), fieldText(m_output.ip));
    }
    // The frame goes last so the picture does not cover it.
    painter.setPen(QPen(kFrameColor, 4, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(area);
}
