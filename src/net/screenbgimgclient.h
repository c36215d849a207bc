#pragma once

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QThread>
#include <QVector>

class MyTcpSocket;

// The 46-byte little-endian header in front of every frame of a wall background picture
// on TCP 9720: 20 zero bytes, the mark 66 55 44 33, 5 zero bytes, width and height
// (always 1920 x 1080), the picture's total size, the frame index, the last flag and the
// frame's data length.
struct BgImageFrameHeader
{
    static constexpr int kSize = 46;
    static constexpr quint32 kMark = 0x33445566;
    static constexpr quint16 kWidth = 1920;
    static constexpr quint16 kHeight = 1080;
    static constexpr int kMaxData = 65536;

    // Writes the header into out, which holds at least kSize bytes.
    static void write(char *out, quint32 totalSize, quint32 index, bool last, quint32 dataLength);
};

// Uploads one background picture to one node and reports 0 (sent) or 1 (failed).
// Created, started and released by ScreenBGImgClientManager.
class SetScreenBGImgClient : public QThread
{
    Q_OBJECT
public:
    static constexpr int kPort = 9720;
    static constexpr int kConnectAttempts = 3;
    static constexpr int kConnectTimeoutMs = 500;

    explicit SetScreenBGImgClient(const QString &host);
    ~SetScreenBGImgClient() override;

    // Keeps a copy of the bytes, so the caller may free its buffer at once.
    void setImage(const char *data, int size);
    void setUser(void *user) { m_user = user; }
    QString host() const { return m_host; }

signals:
    void signalResult(void *pUser, QString host, int error);

protected:
    void run() override;

private:
    int sendFrames(MyTcpSocket &socket);

    QString m_host;
    QByteArray m_data;
    int m_size = 0;
    void *m_user = nullptr;
};

struct HostClient
{
    QString host;
    // Null once the worker released itself after its thread ended.
    QPointer<SetScreenBGImgClient> client;
};

// Runs one background-picture upload per (caller, node) and passes every result on to
// all connected canvases. GUI thread only; lives until the process ends.
class ScreenBGImgClientManager : public QObject
{
    Q_OBJECT
public:
    static ScreenBGImgClientManager *instance();

    // Starts an upload of a copy of the bytes to host, unless user already has one to
    // host running: then the picture is dropped and no result follows for it.
    void sendImage(void *user, const QString &host, const char *data, int size);
    // Forgets user's worker for host; its thread object goes once the thread ended.
    void removeClient(void *user, const QString &host);
    // Uploads still waiting for their result.
    int pendingCount() const;

signals:
    void signalResult(QString host, int error);

public slots:
    void slotResult(void *pUser, QString host, int error);

private:
    ScreenBGImgClientManager() = default;

    QMap<quintptr, QVector<HostClient>> m_clients;
};
