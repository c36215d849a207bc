#include "net/setnodewalldatathread.h"

#include "base/helpers.h"
#include "base/logtext.h"
#include "core/globaldata.h"
#include "core/uidata.h"
#include "db/matrixaudiostatetable.h"
#include "db/matrixoutputtable.h"
#include "db/matrixscenetable.h"
#include "db/matrixtable.h"
#include "db/matrixwindowtable.h"
#include "db/wallaudiostatetable.h"
#include "db/wallnodetable.h"
#include "db/wallscenetable.h"
#include "db/walltable.h"
#include "db/wallwindowtable.h"
#include "net/filetcpthread.h"
#include "net/nodecommand.h"
#include "net/projectpackage.h"
#include "net/replaycommands.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QMutexLocker>
#include <QPainter>
#include <QSaveFile>
#include <QtDebug>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace ReplayCommands;

void sendAll(const QStringList &ips, const QJsonObject &command)
{
    for (const QString &ip : ips)
        sendJsonToNode(ip, command);
}

// Pixel positions of a wall's rows and columns: walking the cells in row-then-column
// order, the first cell met of each next row (column) adds its height (width). A cell
// list with gaps leaves the offsets short; cells beyond them have no position.
struct WallOffsets
{
    QVector<qint64> x{0};
    QVector<qint64> y{0};

    explicit WallOffsets(const std::vector<WallNodeInfo> &cells)
    {
        for (const WallNodeInfo &cell : cells) {
            if (cell.row == y.size() - 1)
                y.append(y.last() + cell.height);
            if (cell.col == x.size() - 1)
                x.append(x.last() + cell.width);
        }
    }
    bool covers(const WallNodeInfo &cell) const
    {
        return cell.row >= 0 && cell.row < y.size() && cell.col >= 0 && cell.col < x.size();
    }
};

// Decodes only the cut of the checked picture, scaled to size: the whole picture is never
// held. What of the cut lies outside the picture stays black. Null when nothing can be read.
QImage readPart(const CheckedPictureFile &picture, const QRect &cut, const QSize &size)
{
    if (cut.isEmpty() || size.isEmpty())
        return QImage();
    const QRect inside = cut.intersected(QRect(QPoint(0, 0), picture.size()));
    // A low quality asks the readers for the fast scaling the parts always had; the smooth
    // one would also start threads of Qt's global pool that outlive the replay.
    constexpr int kFastScaling = 25;
    if (inside == cut) {
        return picture.decode([&](QImageReader &reader) {
            reader.setQuality(kFastScaling);
            reader.setClipRect(cut);
            reader.setScaledSize(size);
        });
    }
    QImage part(size, QImage::Format_RGB32);
    if (part.isNull())
        return part;
    part.fill(Qt::black);
    if (inside.isEmpty())
        return part;
    // Where the inside lands in the part, scaled like the cut.
    const auto scale = [](qint64 value, qint64 to, qint64 from) { return int(value * to / from); };
    const QRect target(scale(inside.x() - cut.x(), size.width(), cut.width()),
                       scale(inside.y() - cut.y(), size.height(), cut.height()),
                       scale(inside.width(), size.width(), cut.width()),
                       scale(inside.height(), size.height(), cut.height()));
    if (target.isEmpty())
        return part;
    const QImage piece = picture.decode([&](QImageReader &reader) {
        reader.setQuality(kFastScaling);
        reader.setClipRect(inside);
        reader.setScaledSize(target.size());
    });
    if (piece.isNull())
        return QImage();
    QPainter painter(&part);
    painter.drawImage(target.topLeft(), piece);
    painter.end();
    return part;
}

// Writes the picture to a new file beside path and renames it over path, so a link in
// path's place is replaced, never written through.
bool saveJpeg(const QImage &image, const QString &path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (!image.save(&file, "JPG")) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace

SetNodeWallDataThread::SetNodeWallDataThread()
    : m_picDir(GlobalData::instance()->userDir()), m_bkDir(QStringLiteral("bk"))
{
}

SetNodeWallDataThread::~SetNodeWallDataThread()
{
    wait();
    QVector<FileTcpThread *> workers;
    {
        QMutexLocker lock(&m_lock);
        workers.swap(m_workers);
        m_pending = 0;
        m_busy = false;
    }
    for (FileTcpThread *worker : qAsConst(workers)) {
        disconnect(worker, &FileTcpThread::finish, this, &SetNodeWallDataThread::onSendFileFinish);
        worker->StopThread();
        delete worker;
    }
    emit finish();
}

bool SetNodeWallDataThread::StartThread()
{
    QMutexLocker lock(&m_lock);
    if (m_busy || isRunning())
        return true;
    m_busy = true;
    start(QThread::InheritPriority);
    return true;
}

void SetNodeWallDataThread::run()
{
    const QString streamIp = UIData::instance()->getStreamIp();
    replayMatrices(streamIp);
    replayWalls(streamIp);

    prepareMatrixPictures();
    prepareWallPictures();
    bool uploading = false;
    {
        QMutexLocker lock(&m_lock);
        // Started under the lock: a report that comes in meanwhile waits until every
        // worker of the list runs.
        uploading = m_pending > 0;
        if (uploading) {
            for (FileTcpThread *worker : qAsConst(m_workers))
                worker->StartThread();
        } else {
            m_busy = false;
        }
    }
    if (!uploading)
        emit finish();
    qDebug("SetNodeWallDataThread finished");
}

void SetNodeWallDataThread::onSendFileFinish(bool success)
{
    Q_UNUSED(success)
    // Compared as a pointer only: a worker's late second report finds it gone.
    QObject *from = sender();
    if (!from)
        return;
    FileTcpThread *worker = nullptr;
    bool done = false;
    {
        QMutexLocker lock(&m_lock);
        for (int i = 0; i < m_workers.size(); ++i) {
            if (static_cast<QObject *>(m_workers.at(i)) == from) {
                worker = m_workers.at(i);
                break;
            }
        }
        if (!worker)
            return;
        qDebug("SetNodeWallDataThread::onSendFileFinish %d", m_pending);
        m_workers.removeOne(worker);
        --m_pending;
        done = m_pending == 0;
        if (done)
            m_busy = false;
    }
    disconnect(worker, &FileTcpThread::finish, this, &SetNodeWallDataThread::onSendFileFinish);
    worker->StopThread();
    // Later: the worker's own final report may still wait in the queue, and its sender
    // must stay a live object until it has been looked at.
    worker->deleteLater();
    if (done)
        emit finish();
}

void SetNodeWallDataThread::replayMatrices(const QString &streamIp)
{
    std::vector<MatrixInfo> matrices;
    SQLiteDB::MatrixTable().getAll(matrices);
    for (const MatrixInfo &matrix : matrices) {
        std::vector<MatrixOutputInfo> outputs;
        SQLiteDB::MatrixOutputTable().getList(matrix.id, outputs);
        std::vector<SceneInfo> scenes;
        SQLiteDB::MatrixSceneTable().Get_SceneInfo(matrix.id, scenes);
        for (const MatrixOutputInfo &output : outputs) {
            const QString ip = fieldText(output.ip);
            if (ip.isEmpty())
                continue;
            const std::string ipText = ip.toStdString();
            sendJsonToNode(ip, plain("newmatrix"));
            sendJsonToNode(ip, setProtocol(output.protocol));
            sendJsonToNode(ip, setVoAttr(output.width, output.height, output.hz));
            sendJsonToNode(ip, setKeyLock());
            sendJsonToNode(ip, plain("clearscene"));
            for (const SceneInfo &scene : scenes) {
                std::vector<SceneWindowInfo> windows;
                SQLiteDB::MatrixSceneWindowTable().getSceneWindows(scene.wall_id, scene.id, ipText, windows);
                std::vector<AudioStateInfo> audios;
                SQLiteDB::MatrixSceneAudioStateTable().getList(scene.id, ipText, audios);
                sendJsonToNode(ip, syncScene(scene));
                for (const SceneWindowInfo &window : windows)
                    sendJsonToNode(ip, syncSceneVideo(window, output.protocol));
                for (const AudioStateInfo &audio : audios)
                    sendJsonToNode(ip, syncSceneAudio(audio, output.protocol));
            }
            std::vector<WindowInfo> windows;
            SQLiteDB::MatrixWindowTable().Get_Windows(matrix.id, ipText, windows);
            for (const WindowInfo &window : windows)
                sendJsonToNode(ip, openWindow(window, output.protocol, streamIp));
            AudioStateInfo audio;
            std::memset(&audio, 0, sizeof audio);
            SQLiteDB::MatrixAudioStateTable().getOne(matrix.id, ipText, audio);
            sendJsonToNode(ip, audio.status == 1 ? openAudio(audio, streamIp) : plain("closeaudio"));
        }
    }
}

void SetNodeWallDataThread::replayWalls(const QString &streamIp)
{
    std::vector<WallData> walls;
    SQLiteDB::WallTable().getAll(walls);
    for (const WallData &wall : walls) {
        std::vector<WallNodeInfo> cells;
        SQLiteDB::WallNodeTable().getWallNodeList(wall.id, cells);
        std::vector<WallAudioNode> audioNodes;
        SQLiteDB::WallAudioNodeTable().getList(wall.id, audioNodes);
        QStringList decoders;
        for (const WallNodeInfo &cell : cells) {
            const QString ip = fieldText(cell.ip);
            if (ip.isEmpty())
                continue;
            decoders.append(ip);
            sendJsonToNode(ip, plain("clearwindows"));
            sendJsonToNode(ip, plain("closeaudio"));
            sendJsonToNode(ip, newWall(wall, cell, cells));
            sendJsonToNode(ip, setProtocol(wall.protocol));
            sendJsonToNode(ip, setStreamDelay(wall.node_r_level));
            sendJsonToNode(ip, setKeyLock());
        }
        QStringList audioIps;
        for (const WallAudioNode &node : audioNodes) {
            const QString ip = fieldText(node.ip);
            if (!ip.isEmpty())
                audioIps.append(ip);
        }

        std::vector<SceneInfo> scenes;
        SQLiteDB::WallSceneTable().Get_SceneInfo(wall.id, scenes);
        for (const SceneInfo &scene : scenes) {
            std::vector<SceneWindowInfo> windows;
            SQLiteDB::WallSceneWindowTable().getSceneWindows(wall.id, scene.id, windows);
            std::vector<AudioStateInfo> audios;
            SQLiteDB::WallSceneAudioStateTable().getList(scene.id, wall.id, audios);
            sendAll(decoders, plain("clearscene"));
            sendAll(audioIps, plain("clearscene"));
            for (const QString &ip : qAsConst(decoders)) {
                sendJsonToNode(ip, syncScene(scene));
                for (const SceneWindowInfo &window : windows)
                    sendJsonToNode(ip, syncSceneVideo(window, wall.protocol));
            }
            for (const QString &ip : qAsConst(audioIps)) {
                sendJsonToNode(ip, syncScene(scene));
                for (const AudioStateInfo &audio : audios)
                    sendJsonToNode(ip, syncSceneAudio(audio, wall.protocol));
            }
        }

        std::vector<WindowInfo> windows;
        SQLiteDB::WallWindowTable().Get_Windows(wall.id, 0, windows);
        for (const WindowInfo &window : windows)
            sendAll(decoders, openWindow(window, wall.protocol, streamIp));

        AudioStateInfo audio;
        std::memset(&audio, 0, sizeof audio);
        SQLiteDB::WallAudioStateTable().getOne(wall.id, audio);
        sendAll(audioIps, audio.status == 1 ? openAudio(audio, streamIp) : plain("closeaudio"));
    }
}

void SetNodeWallDataThread::prepareMatrixPictures()
{
    std::vector<MatrixInfo> matrices;
    SQLiteDB::MatrixTable().getAll(matrices);
    for (const MatrixInfo &matrix : matrices) {
        std::vector<MatrixOutputInfo> outputs;
        SQLiteDB::MatrixOutputTable().getList(matrix.id, outputs);
        for (const MatrixOutputInfo &output : outputs) {
            const QString ip = fieldText(output.ip);
            if (ip.isEmpty() || output.pic_path[0] == '\0')
                continue;
            const QString path = picturePath(fieldText(output.pic_path));
            // Checked, never decoded here, to prove it is a picture the client would read:
            // the stored file goes as it is.
            if (path.isEmpty() || !checkedPictureSize(path, QStringLiteral("background picture skipped")).isValid())
                continue;
            addUpload(ip, path);
        }
    }
}

void SetNodeWallDataThread::prepareWallPictures()
{
    std::vector<WallData> walls;
    SQLiteDB::WallTable().getAll(walls);
    for (const WallData &wall : walls) {
        if (wall.pic_path[0] != '\0')
            prepareWallPicture(wall);
    }
}

void SetNodeWallDataThread::prepareWallPicture(const WallData &wall)
{
    const QString path = picturePath(fieldText(wall.pic_path));
    if (path.isEmpty())
        return;
    // Read and checked once: every part is decoded from these bytes.
    const CheckedPictureFile picture = checkedPictureFile(path, QStringLiteral("background picture skipped"));
    if (!picture.isValid())
        return;
    const QSize pictureSize = picture.size();
    if (wall.ledw == 0 || wall.ledh == 0) {
        qWarning("wall %d: background picture not cut, the wall's size is %d x %d", wall.id, wall.ledw, wall.ledh);
        return;
    }
    std::vector<WallNodeInfo> cells;
    SQLiteDB::WallNodeTable().getWallNodeList(wall.id, cells);
    const WallOffsets offsets(cells);
    // 64 bits: offset times picture size overflows 32 bits on large walls.
    const qint64 pw = pictureSize.width();
    const qint64 ph = pictureSize.height();
    QString bkDir;
    for (const WallNodeInfo &cell : cells) {
        const QString ip = fieldText(cell.ip);
        if (!isValidIpv4(ip))
            continue;
        if (!offsets.covers(cell)) {
            qWarning("wall %d: cell (%d, %d) lies outside the wall's rows and columns, no background part", wall.id,
                     cell.row, cell.col);
            continue;
        }
        const qint64 x = offsets.x.at(cell.col);
        const qint64 y = offsets.y.at(cell.row);
        const int w = cell.width;
        const int h = cell.height;
        const QRect cut(int(x * pw / wall.ledw), int(y * ph / wall.ledh), int(w * pw / wall.ledw),
                        int(h * ph / wall.ledh));
        const bool onUnit = wall.timing != 1 && (w != wall.unitw || h != wall.unith);
        if (qint64(w) * h > kMaxPicturePixels || (onUnit && qint64(wall.unitw) * wall.unith > kMaxPicturePixels)) {
            qWarning("wall %d: cell (%d, %d) of %d x %d is too large for a background part", wall.id, cell.row,
                     cell.col, w, h);
            continue;
        }
        const QImage part = readPart(picture, cut, QSize(w, h));
        if (part.isNull())
            continue;

        if (bkDir.isEmpty()) {
            bkDir = partFolder();
            if (bkDir.isEmpty())
                return;
        }
        const QString file = bkDir + QLatin1Char('/')
                             + QStringLiteral("wall_bk_%1_%2_%3_.jpg").arg(wall.id).arg(cell.row).arg(cell.col);
        if (QFileInfo(file).isSymLink()) {
            // Removing the link removes only the link; the part then takes its name.
            qWarning().noquote() << "background part: a link in its place was removed, not written through:"
                                 << escapedForLog(file.toUtf8());
            QFile::remove(file);
        }
        bool saved = false;
        if (!onUnit) {
            saved = saveJpeg(part, file);
        } else {
            // The decoder runs the unit size: the part sits top-left on black.
            QImage unit(wall.unitw, wall.unith, QImage::Format_RGB888);
            if (!unit.isNull() && !part.isNull()) {
                unit.fill(Qt::black);
                QPainter painter(&unit);
                painter.drawImage(0, 0, part);
                painter.end();
                saved = saveJpeg(unit, file);
            }
        }
        // A file left from an earlier run must not go out in place of this one.
        if (saved)
            addUpload(ip, file);
    }
}

QString SetNodeWallDataThread::picturePath(const QString &picPath) const
{
    // The name may come from a management node's database: it must stay below the
    // picture folder.
    const QByteArray name = picPath.toUtf8();
    QString path;
    switch (resolvePackageEntry(m_picDir, name, false, &path)) {
    case EntryPath::Ok:
        return path;
    case EntryPath::Refused:
        qWarning().noquote() << "background picture refused, it leaves the picture folder:" << escapedForLog(name);
        return QString();
    case EntryPath::NoFolder:
        break;
    }
    return QString();
}

QString SetNodeWallDataThread::partFolder() const
{
    // Resolved like a picture name: a folder link leading out of the user folder is
    // refused; a missing folder is made.
    const QString canonicalRoot = QFileInfo(m_picDir).canonicalFilePath();
    const QString folder = m_picDir + QLatin1Char('/') + m_bkDir;
    const QFileInfo info(folder);
    if (!info.exists() && !info.isSymLink() && !QDir().mkdir(folder)) {
        qWarning().noquote() << "background parts not made, their folder cannot be made:"
                             << escapedForLog(folder.toUtf8());
        return QString();
    }
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    if (canonicalRoot.isEmpty() || canonical.isEmpty() || !QFileInfo(canonical).isDir()
        || !(canonical == canonicalRoot || canonical.startsWith(canonicalRoot + QLatin1Char('/')))) {
        qWarning().noquote() << "background parts refused, their folder leads out of the user folder:"
                             << escapedForLog(folder.toUtf8());
        return QString();
    }
    return folder;
}

void SetNodeWallDataThread::addUpload(const QString &ip, const QString &file)
{
    auto *worker = new FileTcpThread;
    // Released on the GUI thread, where its reports arrive; this thread ends before.
    worker->moveToThread(QObject::thread());
    connect(worker, &FileTcpThread::finish, this, &SetNodeWallDataThread::onSendFileFinish, Qt::QueuedConnection);
    worker->addFile(FileTcpJob::make(FileMsgHeader::kCmdPicture, file));
    worker->setHost(ip, kPicturePort);
    worker->setFinishWhenEmpty(1);
    QMutexLocker lock(&m_lock);
    ++m_pending;
    m_workers.append(worker);
}
