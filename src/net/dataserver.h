#pragma once

#include "db/dbfilereplace.h"
#include "net/projectpackage.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QThread>

class QTcpServer;
class QTcpSocket;

// The project-package receiver: listens on one TCP port of every IPv4 address, serves
// one client at a time, keeps its whole package in memory, closes the connection and
// writes the files into the folder the package type names (2 page files of the current
// language, 3 pictures, 4 data folder). GUI thread only; an entry that replaces a live
// database file is prepared on a thread of the receiver's own and installed afterwards,
// and until then the next package is refused at its header.
class DataServer : public QObject
{
    Q_OBJECT
public:
    static constexpr int kPort = 8861;
    // Largest packetSize accepted when conf.ini sets none, and the most it may set: the
    // whole package is held in memory.
    static constexpr qint32 kDefaultMaxPacketSize = 1 << 30;

    explicit DataServer(QObject *parent = nullptr);
    ~DataServer() override;

    void setPort(int port);
    // Listens unless it already does; a failure emits serverStartError.
    void openServer();
    void closeServer();
    bool isListening() const { return m_listening; }
    // The port actually listened on (setPort(0) takes a free one).
    quint16 serverPort() const;

    // packetSize cap: "/package/max_size" of ./Resources/assets/etc/conf.ini when
    // positive (at most kDefaultMaxPacketSize), else kDefaultMaxPacketSize.
    static qint32 maxPacketSize();

    enum class FeedResult { NeedMore, Refused, Complete };
    // Takes the next bytes a client sent, without touching the socket: Refused when the
    // header asks for too much or a database file is still being prepared (the connection
    // must go), Complete once the package is whole (onRecvCompleted then writes it).
    // onReadData feeds it what the socket read.
    FeedResult feed(const QByteArray &data);

    // Database entries received whose file is not yet installed or refused.
    int databasesPending() const { return m_databasesPending; }

signals:
    void serverStartError(QString errString);
    void writeDataError(QString);
    void disconnected(bool success);
    void connected(QString clientIP);
    void recvCompleted();

public slots:
    void onReadData();
    void onDisconnected();
    void onConnected();
    void onRecvCompleted();

private:
    void writePackage(const PackProjectName &header, const QByteArray &package);
    void writeEntry(const QString &path, const PackageEntry &entry, const QByteArray &package);
    // An entry landing on the main or the log database file: prepared on m_prepareThread,
    // then installPrepared on this thread.
    void installDatabase(const QString &path, SQLiteDB::DbSchema schema, const PackageEntry &entry,
                         const QByteArray &package);
    void installPrepared(const PackageEntry &entry, bool prepared, const QString &problem);
    void reportMalformed(const PackProjectName &header, const QString &why);

    QTcpServer *m_server;
    QTcpSocket *m_client = nullptr;
    int m_state = 0; // 0 waiting for the header, 1 receiving the files, 2 package complete
    QByteArray m_buffer;
    PackProjectName m_header;
    quint16 m_port = 0xFFFF;
    bool m_listening = false;
    // Database entries are prepared here one after another, so they are installed in the
    // order they came.
    QThread m_prepareThread;
    QObject *m_prepareContext; // lives on m_prepareThread
    SQLiteDB::PreparedDatabases m_prepared;
    int m_databasesPending = 0;
};
