/*
 * Reads the page index, keeps the pages that are added and routes events to them: page switches,
 * function settings, a finished database fetch and a finished node search. At start a timer either
 * fetches the database from the management nodes or runs a search. Search answers build decoder
 * and encoder rows in memory; the end of the search hands copies to the database thread, and its
 * completion step sends names and set-ups, restarts the node polls and refreshes the pages. The
 * row lists, their address lookups and the encoder replies are tied by index, so they may only
 * grow, in step.
 */
#include "pages/pagemanager.h"

#include "core/globaldata.h"
#include "core/uidata.h"
#include "base/helpers.h"
#include "base/logtext.h"
#include "db/dbmaintenance.h"
#include "db/dboperation.h"
#include "db/inputtable.h"
#include "db/matrixtable.h"
#include "db/sourcetable.h"
#include "net/devsmantain.h"
#include "net/nodecommand.h"
#include "net/searchworker.h"
#include "net/synctcpjsondataprocmanager.h"
#include "pages/pageenv.h"
#include "pages/pagewidget.h"
#include "settings/nodelistwidget.h"
#include "sources/txsourcedevinfo.h"
#include "wallsetup/outputwidget.h"
#include "widgets/focusreturn.h"
#include "widgets/statebanner.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTimer>
#include <QUdpSocket>

#include <cstring>
#include <memory>

namespace {

// The index can arrive in a project package from another computer: its page names are
// taken only as files inside the language folder.
QString pageFileInFolder(const QDir &folder, const QString &name)
{
    if (name.isEmpty() || QDir::isAbsolutePath(name) || name.contains(QLatin1Char('\\')))
        return QString();
    for (const QChar c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return QString();
    // Whole path parts are compared, so "a/../b" is refused while a file called "a..b" is allowed.
    const QStringList parts = name.split(QLatin1Char('/'));
    if (parts.contains(QStringLiteral("..")))
        return QString();
    const QFileInfo info(folder.absoluteFilePath(name));
    if (!info.exists() || !info.isFile())
        return QString();
    // Both sides are canonical, so a symlink inside the folder that leads out of it fails the
    // prefix test. The slash keeps a neighbouring folder with a longer name from matching.
    const QString root = QFileInfo(folder.absolutePath()).canonicalFilePath();
    if (!info.canonicalFilePath().startsWith(root + QLatin1Char('/')))
        return QString();
    return info.absoluteFilePath();
}

// What the index costs: each page file once, whatever its spelling, and at most
// PageManager::kMaxPages of them. One log line for what was left out.
class PageListBound
{
public:
    explicit PageListBound(const QString &indexPath) : m_indexPath(indexPath) {}
    // Runs when getPageList leaves its scope, after the last entry, so the counts are complete and
    // one line covers them.
    ~PageListBound()
    {
        if (m_repeated > 0 || m_beyond > 0)
            qWarning().noquote() << "page index" << m_indexPath << ":" << m_repeated << "entries repeat a page,"
                                 << m_beyond << "lie beyond the" << PageManager::kMaxPages << "pages read";
    }
    // True when the page file at path is to be read.
    bool take(const QString &path)
    {
        // The canonical path is the key, so "p.json", "./p.json" and a symlink to it count as one
        // page.
        const QString file = QFileInfo(path).canonicalFilePath();
        // Repeats are tested before the limit: once the set is full, a page already taken still
        // counts as repeated and not as beyond.
        if (m_seen.contains(file)) {
            ++m_repeated;
            return false;
        }
        if (m_seen.size() == PageManager::kMaxPages) {
            ++m_beyond;
            return false;
        }
        m_seen.insert(file);
        return true;
    }

private:
    QString m_indexPath;
    QSet<QString> m_seen;
    int m_repeated = 0;
    int m_beyond = 0;
};

PageManager::SearchWorkerFactory &searchWorkerFactory()
{
    static PageManager::SearchWorkerFactory factory;
    return factory;
}

// Takes the array by reference so that its size N is known. The scan stops at the first zero byte
// or after N bytes, so a field filled to its last byte without a terminator is still read within
// its bounds.
template<std::size_t N>
QByteArray fieldBytes(const char (&field)[N])
{
    return QByteArray(field, int(strnlen(field, N)));
}

bool isUnnamed(const char *name)
{
    return name[0] == '\0' || std::strcmp(name, "N/A") == 0;
}

} // namespace

PageManager *PageManager::instance(QObject *parent)
{
    // The parent counts only in the first call, which builds the manager; later calls return the
    // same object and ignore their argument.
    static PageManager *self = new PageManager(parent);
    return self;
}

PageManager::PageManager(QObject *parent)
    : QObject(parent)
{
    // The factory is consulted once, here, so a factory set later does not change the worker of an
    // existing manager.
    m_searchWorker = searchWorkerFactory() ? searchWorkerFactory()() : new SearchThreadWorker;
    connect(SyncTcpJsonDataProcManager::instance(), &SyncTcpJsonDataProcManager::recvDBFileFinish, this,
            &PageManager::onRecvFileFinish);
    connect(m_searchWorker, &SearchWorker::searchFinish, this, &PageManager::onSearchFinish);
    connect(m_searchWorker, &SearchWorker::signalGetNode, this, &PageManager::onSearchReturn);
    connect(m_searchWorker, &SearchWorker::siganleGetUserDefInfo, this, &PageManager::onGetUserInfo);
    connect(m_searchWorker, &SearchWorker::signalGetVoAttr, this, &PageManager::onGetVoAttr);
    connect(m_searchWorker, &SearchWorker::signalGetViAttr, this, &PageManager::onViAtrrReturn);
}

PageManager::~PageManager()
{
    disconnect(SyncTcpJsonDataProcManager::instance(), &SyncTcpJsonDataProcManager::recvDBFileFinish, this,
               &PageManager::onRecvFileFinish);
    // The connections go first, so a signal raised while the search stops cannot reach a manager
    // that is being destroyed. The worker itself is deleted later, by the event loop.
    disconnect(m_searchWorker, nullptr, this, nullptr);
    m_searchWorker->stopSearch();
    m_searchWorker->deleteLater();
}

void PageManager::setSearchWorkerFactory(SearchWorkerFactory factory)
{
    searchWorkerFactory() = std::move(factory);
}

void PageManager::getPageList(QVector<PageFileInfo> &list)
{
    const QString folderPath = PageEnv::languageConfigDir();
    if (folderPath.isEmpty())
        return;
    const QDir folder(folderPath);
    if (!folder.exists())
        return;

    // Only the first index file in name order is read.
    QString indexPath;
    // Sorting by name makes the choice repeatable when the folder holds several index files.
    const QFileInfoList files = folder.entryInfoList(QDir::Files, QDir::Name);
    for (const QFileInfo &info : files)
        if (info.suffix() == QLatin1String("projectui")) {
            indexPath = info.absoluteFilePath();
            break;
        }
    if (indexPath.isEmpty())
        return;

    QFile file(indexPath);
    if (!file.open(QIODevice::ReadOnly))
        return;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || doc.isNull() || !doc.isObject())
        return;
    const QJsonValue pageMember = doc.object().value(QStringLiteral("Page"));
    if (!pageMember.isArray())
        return;

    const QJsonArray entries = pageMember.toArray();
    PageListBound bound(indexPath);
    for (const QJsonValue &value : entries) {
        if (!value.isObject())
            continue;
        const QJsonObject entry = value.toObject();
        const QJsonValue name = entry.value(QStringLiteral("File"));
        if (!name.isString())
            continue;
        const QString path = pageFileInFolder(folder, name.toString());
        if (path.isEmpty())
            continue;
        const QByteArray utf8 = path.toUtf8();
        PageFileInfo info;
        // The record holds 1023 bytes; a longer path would name another file.
        if (utf8.size() >= int(sizeof(info.file)) || !bound.take(path))
            continue;
        // No terminator is copied, because the record's array starts out zeroed and the path is
        // shorter than it.
        std::memcpy(info.file, utf8.constData(), size_t(utf8.size()));
        const QJsonValue mainPage = entry.value(QStringLiteral("MainPage"));
        // The whole "and" expression is the condition of the choice. The number is cut to an
        // integer first, so 1.5 counts as 1, while the text "1" or a missing member gives 0.
        info.mainPage = mainPage.isDouble() && int(mainPage.toDouble()) == 1 ? 1 : 0;
        const QJsonValue placeId = entry.value(QStringLiteral("PlaceId"));
        if (placeId.isDouble())
            info.placeId = int(placeId.toDouble());
        list.append(info);
    }
}

// The order of the calls matters: openPage takes a position in this list, and the first page is
// the one that shows the loading notice.
void PageManager::addPage(PageWidget *page)
{
    // These connections are matched by their text at run time. Renaming the signal or slot, or
    // changing its parameters, still compiles but leaves the page unconnected, with only a warning
    // in the log.
    connect(page, SIGNAL(signalFuncSetting(int,int)), this, SLOT(slotFuncSetting(int,int)));
    connect(page, SIGNAL(signalSwitchPage(QString)), this, SLOT(slotSwitchPage(QString)));
    m_pages.append(page);
    // A page closed before the manager leaves the list: reports of stores that come later
    // (the start-up search's) go to the pages that are left.
    connect(page, &QObject::destroyed, this, [this, page] { m_pages.removeAll(page); });
    // Every page says, for as long as it lasts, that the database file keeps the operator
    // waiting.
    (new StateBanner(page))->followDatabase();
}

// Walks the whole list so that one page at most stays visible. An index outside the list matches
// nothing and hides them all.
void PageManager::openPage(int index)
{
    for (int i = 0; i < m_pages.size(); ++i) {
        if (i == index) {
            qDebug().nospace() << "MainWindow::openPage11 " << index;
            m_pages[i]->showMaximized();
            giveKeyboardTo(m_pages[i]);
        } else {
            m_pages[i]->hide();
        }
    }
}

void PageManager::startDevsMantain()
{
    // A second call does nothing until restartDevsMantain clears the flag, so the lists are not
    // loaded twice.
    if (m_pollingStarted)
        return;
    m_pollingStarted = true;
    DevsMantain *poller = DevsMantain::instance();
    // The lists are loaded before the polls start, so the first round already has its nodes.
    poller->loadEncoderList(-1);
    poller->loadNodeList(-1);
    poller->startStatePoll();
    poller->startEncoderPoll();
}

void PageManager::restartDevsMantain()
{
    // The flag has to fall before startDevsMantain is called at the end, or that call would return
    // at once and leave the polls stopped. Polls are stopped before their lists are cleared.
    // Polling runs afterwards even if it had not been started before.
    m_pollingStarted = false;
    DevsMantain *poller = DevsMantain::instance();
    poller->stopStatePoll();
    poller->stopEncoderPoll();
    poller->clearNodeList();
    poller->clearEncoderList();
    startDevsMantain();
}

void PageManager::startGetDataLater()
{
    // The manager is the timer's context object, so the call is dropped if the manager is
    // destroyed within the 300 ms.
    QTimer::singleShot(300, this, [this] {
        if (startGetFileData())
            return;
        // The notice appears only when the search really started; onSearchFinish takes it down
        // again.
        if (m_searchWorker->startSearch(3))
            showFirstPageLoading(true, tr("正在检索节点"));
    });
}

bool PageManager::startGetFileData()
{
    // The settings page stores several management nodes separated by ",".
    SyncTcpJsonDataProcManager *sync = SyncTcpJsonDataProcManager::instance();
    const QStringList ips = SyncTcpJsonDataProcManager::validManagerIps(UIData::instance()->getManagerIp());
    // The list is handed over before the test for empty, so that clearing the setting also
    // replaces the addresses given earlier.
    sync->setManagerIps(ips);
    if (ips.isEmpty())
        return false;
    sync->start(2);
    // The empty tip shows the loading state without a text of its own; onRecvFileFinish ends it.
    showFirstPageLoading(true, QString());
    return true;
}

void PageManager::connectSyncServers()
{
    SyncTcpJsonDataProcManager::instance()->connectConfiguredManagers();
}

void PageManager::showFirstPageLoading(bool show, const QString &tip)
{
    if (!m_pages.isEmpty())
        m_pages.first()->showLoading(show, tip);
}

// Ends the wait begun by startGetFileData. Only result 0 reloads anything; after another result
// the settings, polls and pages stay as they were. The links to the management nodes are set up in
// both cases.
void PageManager::onRecvFileFinish(int result)
{
    showFirstPageLoading(false, QString());
    if (result == 0) {
        // Settings come first and polls second, so the pages refresh against the reloaded state.
        // The first round of refreshes is finished on every page before the second begins.
        UIData::instance()->reloadSettings();
        restartDevsMantain();
        for (PageWidget *page : qAsConst(m_pages))
            page->refresh(1);
        for (PageWidget *page : qAsConst(m_pages))
            page->refresh(0);
    }
    connectSyncServers();
}

// Turns one search answer into rows and asks the node for its details. An answer passes three
// tests: supported model, address not yet seen, valid IPv4. The address is remembered only after
// all three, so an answer refused for its model does not block a later one from the same address.
void PageManager::onSearchReturn(SearchNode searchNode)
{
    const QByteArray ipText = fieldBytes(searchNode.ip);
    const QByteArray macText = fieldBytes(searchNode.mac);
    // Every node answers each search: an ordinary event, not a warning.
    qDebug().noquote().nospace() << "PageManager::onSearchReturn mac: " << escapedForLog(macText, 64)
                                   << " ip: " << escapedForLog(ipText, 64)
                                   << " broadcast: " << searchNode.from_broadcast;
    if (!UIData::instance()->isSupportedModel(searchNode.dev_model))
        return;
    const QString ip = QString::fromUtf8(ipText);
    const QString mac = QString::fromUtf8(macText);
    if (m_seenIps.contains(ip))
        return;
    if (!isValidIpv4(ip))
        return;
    m_acceptedReplies.append(searchNode);
    m_seenIps.insert(ip);

    // The type is a set of bits: 2 makes a decoder row, 1 an encoder row. A node with type 3 gets
    // one of each and is asked for both kinds of attributes; type 4 would get no row at all.
    if (searchNode.dev_type & 2) {
        OutputNode row{};
        setTextField(row.ip, ipText);
        setTextField(row.name, QByteArray("N/A"));
        row.id = searchNode.id;
        row.dev_type = searchNode.dev_type;
        row.dev_model = searchNode.dev_model;
        // These values stand until onGetVoAttr brings the node's own. A decoder that does not
        // answer in time is stored and set up with 1920 x 1080 at 60.
        row.width = 1920;
        row.height = 1080;
        row.state = 0;
        row.hz = 60;
        setTextField(row.mac, macText);
        row.sort = 0;
        setTextField(row.version, fieldBytes(searchNode.version));
        // The size before the append is the index the new row will have: with three rows present,
        // 3 is stored and the row lands at 3. The key is read back from the row, so it is the
        // address as the field holds it.
        m_decoderRowOf.insert(fieldBytes(row.ip), m_decoderRows.size());
        m_decoderRows.append(row);
        m_searchWorker->getVoAttr(mac, ip, searchNode.from_broadcast);
    }
    if (searchNode.dev_type & 1) {
        DataQRM_Source_DevInfo row{};
        buildEncoderSourceRow(&row, ip, searchNode.id, QStringLiteral("N/A"));
        m_encoderRowOf.insert(fieldBytes(row.ip), m_encoderRows.size());
        m_encoderRows.append(row);
        // Appended together with the encoder row, because writeSearchResults finds the reply of
        // row i at index i.
        m_encoderReplies.append(searchNode);
        m_searchWorker->getViAttr(mac, ip, searchNode.from_broadcast);
    }
    // Asked last, when the rows are already registered, so onGetUserInfo can find them by address.
    m_searchWorker->getUserDefInfo(mac, ip, searchNode.from_broadcast);
}

void PageManager::onGetUserInfo(QString ip, QString mac, UserDefInfo info)
{
    Q_UNUSED(mac)
    const QByteArray name = fieldBytes(info.name);
    // An empty name or "N/A" means the node has none; the row keeps its value, and
    // writeSearchResults can generate a name for it.
    if (name.isEmpty() || name == "N/A")
        return;
    const QByteArray ipText = ip.toUtf8();
    // Stored by the database thread as every other write, and only when it changed: the
    // answers of thousands of nodes at the search's end must not each wait on a commit here.
    const auto decoder = m_decoderRowOf.constFind(ipText);
    if (decoder != m_decoderRowOf.constEnd()) {
        OutputNode &row = m_decoderRows[*decoder];
        const QByteArray before = fieldBytes(row.name);
        setTextField(row.name, name);
        // Compared as read back from the field, not with the text received, so the test sees what
        // the row really holds before and after.
        if (fieldBytes(row.name) != before)
            NodeListWidget::storeReportedName(NodeListWidget::NodeKind::Decoder, ip, fieldBytes(row.name));
    }
    const auto encoder = m_encoderRowOf.constFind(ipText);
    if (encoder != m_encoderRowOf.constEnd()) {
        DataQRM_Source_DevInfo &row = m_encoderRows[*encoder];
        const QByteArray before = fieldBytes(row.name);
        setTextField(row.name, name);
        if (fieldBytes(row.name) != before)
            NodeListWidget::storeReportedName(NodeListWidget::NodeKind::Encoder, ip, fieldBytes(row.name));
    }
}

// Replaces the assumed picture size and rate of a decoder row. Answers from addresses without such
// a row are dropped. Only memory changes here; onSearchFinish copies the rows for storing.
void PageManager::onGetVoAttr(VoAttrNode attr)
{
    const auto found = m_decoderRowOf.constFind(fieldBytes(attr.ip));
    if (found == m_decoderRowOf.constEnd())
        return;
    OutputNode &row = m_decoderRows[*found];
    row.width = attr.width;
    row.height = attr.height;
    row.hz = attr.rate;
}

void PageManager::onViAtrrReturn(ViAttrNode attr)
{
    Q_UNUSED(attr)
}

void PageManager::onSearchFinish()
{
    showFirstPageLoading(false, QString());
    // The nodes are stored by the database thread, so the GUI never waits for the commit
    // (another program's disk writes can hold a sync for seconds). What follows from them
    // comes once they are stored: the names and the matrix set-up sent to new nodes, the
    // node polls started again, the pages read anew.
    auto store = std::make_shared<SearchStore>();
    // The job works on copies, so answers that arrive meanwhile can change the members on this
    // thread without touching what the database thread reads. Qt shares the data until one side
    // writes, which keeps the copies cheap.
    const QVector<OutputNode> decoders = m_decoderRows;
    const QVector<DataQRM_Source_DevInfo> encoders = m_encoderRows;
    const QVector<SearchNode> replies = m_encoderReplies;
    const QString matrixName = tr("Matrix");
    DbWorker::instance()->post(
        [store, decoders, encoders, replies, matrixName] {
            // Made again from the found rows each time: a repeated transaction runs it again.
            *store = SearchStore{};
            store->decoders = decoders;
            store->encoders = encoders;
            writeSearchResults(replies, matrixName, *store);
        },
        this,
        [this, store] {
            // Brings generated names and sort places back into the members. Rows are only ever
            // appended, so the same index still means the same node; the smaller size guards
            // against rows added while the job ran.
            for (int i = 0; i < qMin(m_decoderRows.size(), store->decoders.size()); ++i)
                m_decoderRows[i] = store->decoders.at(i);
            for (int i = 0; i < qMin(m_encoderRows.size(), store->encoders.size()); ++i)
                m_encoderRows[i] = store->encoders.at(i);
            // The order of the list is kept: a new decoder without a name receives its generated
            // name before its matrix set-up.
            for (const SearchStore::NodeSend &send : qAsConst(store->sends)) {
                if (send.matrixSetup)
                    OutputWidget::sendMatrixSetup(send.ip, send.width, send.height, send.hz, 0);
                else
                    sendUserBoardInfo(send.ip, send.name);
            }
            // Comes after the store, so the lists that the polls load already contain the new
            // nodes.
            restartDevsMantain();
            if (!store->encoders.isEmpty())
                for (PageWidget *page : qAsConst(m_pages))
                    page->refresh(1);
            // A default matrix made by this search (the first start) gets its page and its
            // entry in the selector now, not at the next start.
            if (!store->decoders.isEmpty() || store->matrixCreated)
                for (PageWidget *page : qAsConst(m_pages))
                    page->refresh(0);
        },
        QStringLiteral("the nodes the start-up search found"));
}

// The name is set a second time after the fill, so the row ends with exactly the name passed in,
// whatever the fill made of it.
void PageManager::buildEncoderSourceRow(DataQRM_Source_DevInfo *row, const QString &ip, int nodeId,
                                        const QString &name)
{
    fillTxSourceDevInfo(row, ip.toUtf8().constData(), nodeId, name);
    // A discovered encoder keeps the name it was given, "N/A" too, until it is named.
    setTextField(row->name, name.toUtf8());
}

// Touches no member of the manager: everything it needs comes in as arguments and everything the
// GUI thread must do goes out through the store. Encoders and decoders are handled alike: unknown
// ones are added at the end of the order, known ones at another address are moved, and known ones
// at the same address cause no write.
void PageManager::writeSearchResults(const QVector<SearchNode> &encoderReplies, const QString &matrixName,
                                     SearchStore &store)
{
    MatrixInfo matrix{};
    if (SQLiteDB::MatrixTable().getOne(0, matrix) != 0) {
        // Reset after the failed read, so nothing it may have left in the record reaches the new
        // matrix. The record is used again below: its audio mode goes to each new decoder, whether
        // the matrix was found or made here.
        matrix = MatrixInfo{};
        matrix.id = 0;
        setTextField(matrix.name, matrixName.toUtf8());
        matrix.sort = 0;
        matrix.row = 3;
        matrix.col = 3;
        matrix.place_id = 1;
        matrix.audio_mode = 0;
        matrix.protocol = 0;
        store.matrixCreated = SQLiteDB::MatrixTable().insertOne(matrix) == 0;
    }

    // New encoders follow the highest place in use: if that is 7, the next two get 8 and 9. With
    // nothing stored the lower bound of 0 makes the first one 1.
    std::int64_t sourceSort = qMax<std::int64_t>(0, SQLiteDB::SourceTable().getMaxSort());
    for (int i = 0; i < store.encoders.size(); ++i) {
        DataQRM_Source_DevInfo &row = store.encoders[i];
        SourceInfo stored{};
        // The device number identifies an encoder, not its address; that is how a node with a new
        // address is recognised instead of being added twice.
        if (SQLiteDB::SourceTable().getOneByDevId(row.dev_id, stored) != 0) {
            row.sort = ++sourceSort;
            // Only a node without a name gets one, built from its number: 12 gives "TX_12". The
            // name is queued for the node too, so both sides agree. This must come before the
            // inserts, which store the name.
            if (isUnnamed(row.name)) {
                setTextField(row.name, QStringLiteral("TX_%1").arg(row.dev_id).toUtf8());
                store.sends.append({QString::fromUtf8(fieldBytes(row.ip)), QString::fromUtf8(fieldBytes(row.name))});
            }
            SQLiteDB::SourceTable().add(&row, 0);

            // Valid only while the replies and encoder rows have the same length and order, as
            // onSearchReturn builds them. The second table needs the reply because type, model,
            // MAC and version are taken from it.
            const SearchNode &reply = encoderReplies.at(i);
            InputNodeInfo input{};
            setTextField(input.ip, fieldBytes(reply.ip));
            setTextField(input.name, fieldBytes(row.name));
            input.id = reply.id;
            input.dev_type = reply.dev_type;
            input.dev_model = reply.dev_model;
            setTextField(input.mac, fieldBytes(reply.mac));
            setTextField(input.version, fieldBytes(reply.version));
            SQLiteDB::InputTable().inserNode(input);
        } else if (fieldBytes(stored.ip) != fieldBytes(row.ip)) {
            DbMaintenance().updateSourceId(stored.id, row);
        }
    }

    // Decoders are counted on their own, apart from the encoders, in the same way.
    int outputSort = qMax(0, SQLiteDB::OutputTable().getMaxSort());
    for (OutputNode &row : store.decoders) {
        OutputNode stored{};
        if (SQLiteDB::OutputTable().getOneById(row.id, stored) != 0) {
            row.sort = ++outputSort;
            const QString ip = QString::fromUtf8(fieldBytes(row.ip));
            // As for encoders, with the other prefix: number 5 becomes "RX_5". A decoder that
            // reported its own name keeps it and is sent none.
            if (isUnnamed(row.name)) {
                setTextField(row.name, QStringLiteral("RX_%1").arg(row.id).toUtf8());
                store.sends.append({ip, QString::fromUtf8(fieldBytes(row.name))});
            }
            SQLiteDB::OutputTable().insertNode(row);
            OutputWidget::storeNodeInMatrix(ip, row.id, 0, matrix.audio_mode, 0);
            // Queued for every new decoder, named or not, and after its name. It carries the size
            // and rate from the row, so it depends on what onGetVoAttr had filled in before the
            // search ended.
            SearchStore::NodeSend setup;
            setup.ip = ip;
            setup.matrixSetup = true;
            setup.width = row.width;
            setup.height = row.height;
            setup.hz = row.hz;
            store.sends.append(setup);
        } else if (fieldBytes(stored.ip) != fieldBytes(row.ip)) {
            DbMaintenance().updateOutputNodeIp(row.id, stored.ip, row.ip, row.mac);
        }
    }
}

void PageManager::sendUserBoardInfo(const QString &ip, const QString &name)
{
    sendJsonToNode(ip, QJsonObject{{QStringLiteral("cmd"), QStringLiteral("setuserboardinfo")},
                                   {QStringLiteral("name"), name}});
}

void PageManager::slotSwitchPage(QString pageFile)
{
    // Null when the slot is called directly and not through a page's signal; then there is no page
    // to hide or to bring back.
    auto *from = qobject_cast<PageWidget *>(sender());
    if (from)
        from->hide();
    // Only the file name is compared, without its folder. If two pages in different subfolders
    // share a name, the one added first is shown.
    for (PageWidget *page : qAsConst(m_pages))
        if (QFileInfo(page->pageFile()).fileName() == pageFile) {
            page->show();
            // The page the operator goes to takes the keyboard from the one hidden.
            giveKeyboardTo(page);
            return;
        }
    // No page has that file: keep the operator on the page they came from.
    qWarning().noquote().nospace() << "PageManager::slotSwitchPage no page " << pageFile;
    if (from) {
        from->show();
        giveKeyboardTo(from);
    }
}

void PageManager::slotFuncSetting(int type, int arg)
{
    switch (type) {
    case 0: {
        // The polls restart whatever the argument is. The flag is cleared only below, for argument
        // 1, so other calls restart them again while it stays set.
        if (PageEnv::sourcesChanged())
            restartDevsMantain();
        if (arg == 1) {
            // Both flags are read once before the loop and cleared after it, so every page is
            // refreshed for the same changes.
            const bool sources = PageEnv::sourcesChanged();
            const bool walls = PageEnv::wallsChanged();
            for (PageWidget *page : qAsConst(m_pages)) {
                if (sources)
                    page->refresh(1);
                if (walls)
                    page->refresh(0);
            }
            PageEnv::setSourcesChanged(false);
            PageEnv::setWallsChanged(false);
        }
        break;
    }
    // Types 4 and 5 switch the displays on and off and ignore the argument; types not listed do
    // nothing.
    case 4:
        sendDisplayPower(true);
        break;
    case 5:
        sendDisplayPower(false);
        break;
    default:
        break;
    }
}

// Sends one datagram per stored command row, to the address in that row. Type 1 sends the command
// text as it stands; other types hold hex text, which is converted to bytes first.
void PageManager::sendDisplayPower(bool on)
{
    std::vector<NodeCmdInfo> rows;
    SQLiteDB::NodeCmdTable().getList(&rows);
    for (const NodeCmdInfo &row : rows) {
        const char *text = on ? row.on_cmd : row.off_cmd;
        const size_t size = on ? sizeof(row.on_cmd) : sizeof(row.off_cmd);
        // The length is bounded by the field size, so a command that fills its field without a
        // closing zero is not read past the end.
        const QByteArray command(text, int(strnlen(text, size)));
        const QByteArray payload = row.type == 1 ? command : hexStringToByteArray(QString::fromUtf8(command));
        sendUdpData(QString::fromLatin1(row.ip, int(strnlen(row.ip, sizeof(row.ip)))),
                    payload.constData(), payload.size(), kDisplayPowerPort);
    }
}

void PageManager::sendUdpData(const QString &ip, const char *data, int length, quint16 port)
{
    QUdpSocket socket;
    // Binding has to come before the write, which would otherwise bind the socket by itself. The
    // socket lives only for this one datagram, and UDP gives no sign whether it arrived.
    GlobalData::instance()->bindToSelectedNic(&socket);
    socket.writeDatagram(data, length, QHostAddress(ip), port);
}
