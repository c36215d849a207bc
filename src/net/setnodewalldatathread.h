#pragma once

#include "base/picturecheck.h"

#include <QMutex>
#include <QString>
#include <QThread>
#include <QVector>

class FileTcpThread;
struct WallData;
struct WallNodeInfo;

// Pushes the whole stored configuration of matrices and walls back onto their decoder
// nodes ("一键配置"): first the commands that set each node up for its matrix or wall,
// then its saved scenes, live windows and audio (one datagram each to port 6004, none
// waiting for an answer); then the background pictures, one upload per node to port
// 9720. finish() follows once per run, when the last upload has reported or, with none
// to send, at the end of the worker thread.
//
// Created once on the GUI thread and kept. The upload workers are released on the
// GUI thread, where their reports arrive.
class SetNodeWallDataThread : public QThread
{
    Q_OBJECT
public:
    static constexpr int kPicturePort = 9720;
    // A background picture whose header claims more is skipped like one that does not
    // load: decoding it would take gigabytes.
    static constexpr int kMaxPictureSide = PictureLimits::kMaxSide;
    static constexpr qint64 kMaxPicturePixels = PictureLimits::kMaxPixels;

    SetNodeWallDataThread();
    // Waits for the run, stops and releases the uploads still going and emits finish().
    ~SetNodeWallDataThread() override;

    // Starts a run with the caller's priority. A press while a run is still going (its
    // thread or its uploads) changes nothing. Always true.
    bool StartThread();

signals:
    void finish();

public slots:
    // One upload worker reported; its success does not matter, the run reports
    // completion, not success.
    void onSendFileFinish(bool success);

protected:
    void run() override;

private:
    void replayMatrices(const QString &streamIp);
    void replayWalls(const QString &streamIp);
    void prepareMatrixPictures();
    void prepareWallPictures();
    void prepareWallPicture(const WallData &wall);
    // The stored picture below the picture folder, or empty when its name is refused.
    QString picturePath(const QString &picPath) const;
    // The folder of the wall parts below the user folder, made when missing; empty (and
    // logged) when it cannot be made or leads out of the user folder.
    QString partFolder() const;
    // Lists one upload of file to ip:9720; it starts at the end of the background phase.
    void addUpload(const QString &ip, const QString &file);

    QString m_picDir;
    QString m_bkDir;

    QMutex m_lock; // guards the three members below
    QVector<FileTcpThread *> m_workers;
    int m_pending = 0;
    bool m_busy = false; // from StartThread to finish()
};
