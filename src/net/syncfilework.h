#pragma once

#include "db/dbfilereplace.h"
#include "net/mytcpsocket.h"
#include "net/syncworkers.h"

#include <QByteArray>
#include <QJsonObject>
#include <QMutex>
#include <QObject>
#include <QString>

#include <atomic>
#include <memory>

// Database file transfers with one management node on its port 6100, one at a time,
// each over a new connection.
class SyncFileWork : public QObject
{
    Q_OBJECT
public:
    static constexpr quint32 kCmdFileRequest = 0x68A4;
    static constexpr int kPieceSize = 10240;
    static constexpr int kRecvBufferSize = 1048576;
    static constexpr int kVersionReplyBound = 0xA00000;

    // Largest file a fetch accepts when conf.ini sets none, and the most it may set.
    static constexpr qint32 kDefaultMaxFileSize = 1 << 30;

    explicit SyncFileWork(const SyncLinkTiming &timing = SyncLinkTiming());
    // Removes the checked copies nobody installed.
    ~SyncFileWork() override;

    // The node, the main database file a push sends and the temporary file a fetch fills.
    void setPeer(const QString &ip, int port, const QString &dbPath, const QString &tempPath);
    // Stops a running file receive at its next wait.
    void stop() { m_run.store(false); }

    // The version query's body: {"cmd":"getsysconfig","key":"db_version","msgtype":1,
    // "name":"sys_setting"}.
    static QJsonObject versionQuery();

    // Announced file size cap of a fetch: "/database/max_size" of
    // ./Resources/assets/etc/conf.ini when positive (at most kDefaultMaxFileSize), else
    // kDefaultMaxFileSize.
    static qint64 maxFileSize();

    // The checked copy of the main database file that the oldest fetch ending with result
    // 0 prepared beside it (one per such result, in order), for the GUI thread to install.
    std::unique_ptr<SQLiteDB::DatabaseReplacement> takeReceivedFile();
    // Judges a version reply's body against the local database version: 0 the node's
    // version is newer, 99 it is not, 1 the reply is unusable.
    static int parseVersionReply(const QByteArray &body, quint32 localVersion);

    // Readers of the fixed-size blocks a node sends, apart from the socket so that any
    // bytes can be tried on them. The 20-byte answer: 0 agreed, 2 refused.
    static int answerResult(const char *answer);
    // The file size the 88-byte file header announces; 0 means there is no file.
    static quint32 announcedFileSize(const char *header);
    // The body length the version reply's 20-byte header announces, or -1 when it is 0
    // or over kVersionReplyBound.
    static int versionReplyLength(const char *header);

signals:
    void signalSendWorkState(int result);
    void signalRecvWorkState(int result);

public slots:
    // mode 0 push, 1 fetch, any other: fetch when the node's version is newer.
    void doWork(int mode);

private:
    int push();
    int fetch();
    int conditionalFetch();
    // Connects within the connect timeout; sends then give up after fileWaitMs.
    bool connectNode();
    // Connects, waits until writable and writes request whole: false on any failure.
    bool connectAndSend(const QByteArray &request);
    // Waits until writable and writes request whole.
    bool sendWhole(const QByteArray &request, int waitMs);
    // Reads exactly size bytes; each wait for more lasts at most waitMs. False when the
    // node closed, failed or went quiet first.
    bool receiveExactly(char *dest, int size, int waitMs);
    // Reads the node's 20-byte answer: 0 agreed, 1 no answer, 2 refused.
    int readAnswer();
    // On a connected link: the file request, the node's answer and the file; 0 received,
    // else the result that ends the transfer.
    int requestFile();
    int sendDBFile();
    bool sendDBFileRequest();
    bool recvDBFile();
    // Copies the received temporary file beside the main database file and checks the
    // copy, on this thread: 0 it waits in m_received, 3 it was refused (logged).
    int prepareReceivedFile();
    // The version reply's body, or the result that ends the transfer.
    int readVersionReply(QByteArray &body);

    const SyncLinkTiming m_timing;
    MyTcpSocket m_socket;
    mutable QMutex m_peerLock;
    QString m_ip;
    int m_port = 0;
    QString m_dbPath;
    QString m_tempPath;
    std::atomic<bool> m_run{false};
    SQLiteDB::PreparedDatabases m_received;
};
