#include "net/dataserver.h"

#include "base/crypto.h"
#include "base/helpers.h"
#include "base/logtext.h"
#include "core/globaldata.h"
#include "db/dbconnection.h"
#include "db/dbfilereplace.h"
#include "db/dbguard.h"
#include "db/sqlname.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QTcpSocket>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

namespace {

constexpr qint64 kReadPieceBytes = 1 << 20;

QString folderOfType(int type)
{
    switch (type) {
    case 2: return GlobalData::getLanguageConfigDir();
    case 3: return GlobalData::getImageDir();
    case 4: return GlobalData::getDataDir();
    default: return QString();
    }
}

// Which live database file path is, the main or the log one: table operations may be
// reading either at any moment, so neither is ever written in place.
enum class LiveDb { None, Main, Log };
LiveDb liveDatabase(const QString &path)
{
    const QString target = canonicalFileTarget(path);
    if (target.isEmpty())
        return LiveDb::None;
    const auto matches = [&](const QString &file) { return !file.isEmpty() && canonicalFileTarget(file) == target; };
    if (matches(QString::fromLocal8Bit(g_dbFilePath)) || matches(GlobalData::getDbPath()))
        return LiveDb::Main;
    if (matches(QString::fromLocal8Bit(g_logDbFilePath)) || matches(GlobalData::getLogDbPath()))
        return LiveDb::Log;
    return LiveDb::None;
}

// The live database whose companion file SQLite would take fileName for, however it is
// spelled; empty when none.
QString liveDatabaseOfCompanion(const QString &fileName)
{
    const QString database = SQLiteDB::companionDatabaseName(fileName);
    if (database.isEmpty())
        return QString();
    const QStringList live{QString::fromLocal8Bit(g_dbFilePath), GlobalData::getDbPath(),
                           QString::fromLocal8Bit(g_logDbFilePath), GlobalData::getLogDbPath()};
    for (const QString &path : live) {
        if (path.isEmpty())
            continue;
        const QFileInfo file(path);
        // SQLite names the companions after the file a link leads to.
        for (const QString &name : {file.fileName(), QFileInfo(file.canonicalFilePath()).fileName()}) {
            if (!name.isEmpty() && SQLiteDB::sqlNameKey(name) == SQLiteDB::sqlNameKey(database))
                return name;
        }
    }
    return QString();
}

// The live database of which some part of the relative path is a companion name,
// wherever in the package's folder it lies; empty when none. A file there is read into
// the database at its next open, past every check; a folder there (made for a deeper
// entry) makes SQLite fail on every use of it.
QString companionOfLiveDatabase(const QString &relativePath)
{
    const QStringList parts = relativePath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        const QString database = liveDatabaseOfCompanion(part);
        if (!database.isEmpty())
            return database;
    }
    return QString();
}

} // namespace

DataServer::DataServer(QObject *parent)
    : QObject(parent), m_server(new QTcpServer(this)), m_prepareContext(new QObject)
{
    m_prepareThread.setObjectName(QStringLiteral("DbFilePrepare"));
    m_prepareContext->moveToThread(&m_prepareThread);
    connect(m_server, &QTcpServer::newConnection, this, &DataServer::onConnected);
    connect(this, &DataServer::recvCompleted, this, &DataServer::onRecvCompleted, Qt::DirectConnection);
}

DataServer::~DataServer()
{
    disconnect(m_server, &QTcpServer::newConnection, this, &DataServer::onConnected);
    disconnect(this, &DataServer::recvCompleted, this, &DataServer::onRecvCompleted);
    // The client goes with the server; its last signals have nobody left to tell.
    if (m_client)
        disconnect(m_client, nullptr, this, nullptr);
    m_buffer.clear();
    delete m_server;
    // A file being prepared is finished first; those still queued are dropped with their
    // copies (and their installs, queued to this object, go with it).
    m_prepareThread.quit();
    m_prepareThread.wait();
    delete m_prepareContext;
}

void DataServer::setPort(int port)
{
    m_port = quint16(port);
}

void DataServer::openServer()
{
    if (m_listening)
        return;
    if (!m_server->listen(QHostAddress::AnyIPv4, m_port)) {
        qWarning().noquote() << QStringLiteral("DataServer: cannot listen on port %1: %2")
                                    .arg(m_port)
                                    .arg(m_server->errorString());
        emit serverStartError(m_server->errorString());
        return;
    }
    m_listening = true;
}

void DataServer::closeServer()
{
    if (!m_listening)
        return;
    if (m_client)
        m_client->disconnectFromHost();
    m_server->close();
    m_listening = false;
}

quint16 DataServer::serverPort() const
{
    return m_server->serverPort();
}

qint32 DataServer::maxPacketSize()
{
    const int configured = readIntSetting(passwordKeySettingsPath(), QStringLiteral("/package/max_size"));
    return configured > 0 && configured < kDefaultMaxPacketSize ? configured : kDefaultMaxPacketSize;
}

void DataServer::onConnected()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        if (m_client) {
            // One client at a time: later ones are sent away at once.
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            socket->disconnectFromHost();
            continue;
        }
        emit connected(socket->peerAddress().toString());
        m_client = socket;
        // A large package comes a bounded piece a turn of the event loop, so taking it in
        // never holds the GUI thread long.
        socket->setReadBufferSize(kReadPieceBytes);
        m_state = 0;
        m_buffer.clear();
        connect(socket, &QTcpSocket::readyRead, this, &DataServer::onReadData);
        connect(socket, &QTcpSocket::disconnected, this, &DataServer::onDisconnected);
    }
}

void DataServer::onReadData()
{
    if (!m_client)
        return;
    switch (feed(m_client->readAll())) {
    case FeedResult::NeedMore:
        break;
    case FeedResult::Refused:
        m_client->abort();
        break;
    case FeedResult::Complete:
        m_client->disconnectFromHost();
        emit recvCompleted();
        break;
    }
}

DataServer::FeedResult DataServer::feed(const QByteArray &data)
{
    if (m_state == 2)
        return FeedResult::NeedMore; // the package is complete; whatever follows is not part of it
    m_buffer += data;

    if (m_state == 0) {
        if (m_buffer.size() < PackProjectName::kSize) {
            std::printf("get lenght:%d < sizeof(PackProjectName):%d \n", data.size(), PackProjectName::kSize);
            std::fflush(stdout);
            return FeedResult::NeedMore;
        }
        m_header = PackProjectName::read(m_buffer.constData());
        std::printf("get projectMessage :\n");
        std::printf("name :%s\n", m_header.name);
        std::printf("file numbers :%d \n", m_header.count);
        std::printf("file packetSize :%d \n", m_header.packetSize);
        std::fflush(stdout);
        if (m_header.packetSize > maxPacketSize()) {
            // Never buffered: the connection goes at once and nothing is kept.
            reportMalformed(m_header, QStringLiteral("packetSize %1 above the limit %2")
                                          .arg(m_header.packetSize)
                                          .arg(maxPacketSize()));
            return FeedResult::Refused;
        }
        if (m_databasesPending > 0) {
            // Each package would be held whole until the file before it is prepared; one
            // at a time keeps the memory to one package.
            qWarning().noquote() << QStringLiteral("DataServer: package \"%1\" refused, nothing written: a database "
                                                   "file of an earlier package is still being prepared")
                                        .arg(escapedForLog(QByteArray(m_header.name)));
            return FeedResult::Refused;
        }
        m_state = 1;
    }

    if (m_state == 1) {
        const qint64 total = qint64(PackProjectName::kSize) + m_header.packetSize;
        if (m_buffer.size() < total)
            return FeedResult::NeedMore;
        m_buffer.truncate(int(qMax<qint64>(total, PackProjectName::kSize)));
        m_state = 2;
        return FeedResult::Complete;
    }
    return FeedResult::NeedMore;
}

void DataServer::onDisconnected()
{
    QTcpSocket *socket = m_client;
    if (!socket)
        return;
    disconnect(socket, &QTcpSocket::readyRead, this, &DataServer::onReadData);
    disconnect(socket, &QTcpSocket::disconnected, this, &DataServer::onDisconnected);
    socket->close();
    socket->deleteLater();
    m_client = nullptr;
    const bool success = m_state == 2;
    if (!success) {
        // An unfinished package is dropped whole; the next client starts clean.
        m_buffer.clear();
        m_header = PackProjectName();
    }
    emit disconnected(success);
}

void DataServer::onRecvCompleted()
{
    writePackage(m_header, m_buffer);
    m_buffer.clear();
    m_header = PackProjectName();
}

void DataServer::reportMalformed(const PackProjectName &header, const QString &why)
{
    const QByteArray name(header.name);
    qWarning().noquote() << QStringLiteral("DataServer: package \"%1\" refused, nothing written: %2")
                                .arg(escapedForLog(name), why);
    emit writeDataError(tr("Malformed package: ") + QString::fromUtf8(name));
}

void DataServer::writePackage(const PackProjectName &header, const QByteArray &package)
{
    const bool knownType = header.type >= 2 && header.type <= 4;
    const bool negative = header.count < 0 || header.packetSize < 0;
    if (!negative && (header.count == 0 || !knownType))
        return;
    // The whole package is checked before anything is removed or written.
    QVector<PackageEntry> entries;
    QString why;
    if (!readPackageEntries(package, header, entries, why)) {
        reportMalformed(header, why);
        return;
    }
    if (!knownType)
        return;

    const QString folder = folderOfType(header.type);
    if (!generateDirectorys(folder)) {
        emit writeDataError(tr("Make dir failed: ") + folder);
        return;
    }
    if (header.type == 2)
        clearDirectory(folder);

    const QString root = QFileInfo(folder).canonicalFilePath();
    for (const PackageEntry &entry : qAsConst(entries)) {
        const QString name = QString::fromUtf8(entry.name);
        // Only such an entry is left out, as one that cannot be opened is; the rest is written.
        const auto refusedAsCompanion = [&](const QString &companionOf) {
            if (companionOf.isEmpty())
                return false;
            qWarning().noquote() << QStringLiteral("DataServer: entry \"%1\" refused: SQLite would read it as part of %2")
                                        .arg(escapedForLog(entry.name), companionOf);
            emit writeDataError(tr("Open file failed: ") + name);
            return true;
        };
        if (refusedAsCompanion(companionOfLiveDatabase(name)))
            continue;
        QString path;
        // Page files are plain names; pictures and data files may name sub-folders.
        const EntryPath where = resolvePackageEntry(folder, entry.name, header.type != 2, &path);
        if (where == EntryPath::Refused) {
            qWarning().noquote() << QStringLiteral("DataServer: entry name \"%1\" refused")
                                        .arg(escapedForLog(entry.name));
            if (header.type != 2)
                break;
            emit writeDataError(tr("Open file failed: ") + name);
            continue;
        }
        if (where == EntryPath::NoFolder) {
            qDebug().noquote().nospace() << "---------->" + folder + "/" + name;
            emit writeDataError(tr("Open file failed: ") + name);
            continue;
        }
        // The same for the folders that links in the data tree lead the path through.
        if (refusedAsCompanion(companionOfLiveDatabase(canonicalFileTarget(path).mid(root.size()))))
            continue;
        writeEntry(path, entry, package);
    }
}

void DataServer::writeEntry(const QString &path, const PackageEntry &entry, const QByteArray &package)
{
    qDebug().noquote().nospace() << "---------->" + path;
    const QString name = QString::fromUtf8(entry.name);

    const LiveDb live = liveDatabase(path);
    if (live != LiveDb::None) {
        installDatabase(path, live == LiveDb::Main ? SQLiteDB::DbSchema::Main : SQLiteDB::DbSchema::Log, entry, package);
        return;
    }

    // O_NOFOLLOW: a link put in place after the name was checked is not written through.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    QFile file;
    if (fd < 0 || !file.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        if (fd >= 0)
            ::close(fd);
        emit writeDataError(tr("Open file failed: ") + name);
        return;
    }
    const qint64 written = file.write(package.constData() + entry.dataOffset, entry.length);
    file.close();
    if (written != entry.length) {
        emit writeDataError(tr("Writing file failed: ") + name);
        return;
    }
    std::printf("write name;%s , length %d \n", entry.name.constData(), entry.length);
    std::fflush(stdout);
}

void DataServer::installDatabase(const QString &path, SQLiteDB::DbSchema schema, const PackageEntry &entry,
                                 const QByteArray &package)
{
    // A live database file is replaced as a fetched one is: copied beside it, flushed,
    // checked and indexed off this thread (seconds for a large file), then renamed over it
    // under the database lock here; a refused file leaves the old one whole.
    if (!m_prepareThread.isRunning())
        m_prepareThread.start();
    ++m_databasesPending;
    QMetaObject::invokeMethod(m_prepareContext, [this, path, schema, entry, package] {
        QString problem;
        const bool prepared = m_prepared.prepare(
            std::make_unique<SQLiteDB::DatabaseReplacement>(path, schema),
            [&](SQLiteDB::DatabaseReplacement &file) {
                return file.prepareFrom(package.constData() + entry.dataOffset, entry.length);
            },
            &problem);
        QMetaObject::invokeMethod(
            this, [this, entry, prepared, problem] { installPrepared(entry, prepared, problem); }, Qt::QueuedConnection);
    });
}

void DataServer::installPrepared(const PackageEntry &entry, bool prepared, const QString &problem)
{
    --m_databasesPending;
    // Prepared ones wait in the order they were sent off, and each comes back here in it.
    const std::unique_ptr<SQLiteDB::DatabaseReplacement> file = prepared ? m_prepared.take() : nullptr;
    if (!file || file->install() != 0) {
        qWarning().noquote() << QStringLiteral("DataServer: entry \"%1\" not installed: %2")
                                    .arg(escapedForLog(entry.name), file ? file->problem() : problem);
        emit writeDataError(tr("Writing file failed: ") + QString::fromUtf8(entry.name));
        return;
    }
    std::printf("write name;%s , length %d \n", entry.name.constData(), entry.length);
    std::fflush(stdout);
}
