#pragma once

#include "streamgen.h"

#include <QObject>
#include <QProcess>
#include <QString>

// An RTMP server for one player at a time: the ffmpeg command-line program playing an
// FLV file in a loop, paced in real time, listening on its own loopback address. It
// exits when its player leaves, so it is started again until stop(), which ends it by
// its pid and waits for it. Restarts happen on the owner's thread, so the owner's event
// loop must run (QTRY_* and QSignalSpy::wait do).
class RtmpServerProcess : public QObject
{
    Q_OBJECT
public:
    // Dies (loopback guard) unless address is in 127.0.0.0/8.
    RtmpServerProcess(const QString &address, quint16 port, const QString &path = QStringLiteral("live/s"));
    ~RtmpServerProcess() override;

    // Writes packets (Annex B, one picture each) as an FLV file at fps through the ffmpeg
    // program; false with error set when that fails.
    static bool writeFlv(const QList<StreamGen::Packet> &packets, int fps, const QString &flvPath,
                         QString *error = nullptr);

    QString url() const;
    // Starts serving flvPath; false when ffmpeg does not start.
    bool start(const QString &flvPath);
    void stop();
    // Times the program was started.
    int starts() const { return m_starts; }
    // True once a socket listens on the address and port (seen in /proc/net/tcp, so no
    // probe connection uses up the one player).
    bool isListening() const;
    // A hang guard only: a loaded machine may take seconds to start the server.
    bool waitListening(int timeoutMs = 30000);

private:
    void launch();

    QString m_address;
    quint16 m_port;
    QString m_path;
    QString m_flv;
    QProcess m_process;
    bool m_stopping = false;
    int m_starts = 0;
};
