#pragma once

#include "db/dbworker.h"
#include "db/nodecmdtable.h"
#include "db/outputtable.h"
#include "db/sourceinfo.h"
#include "net/noderecords.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>


class PageWidget;
class SearchWorker;

// One entry of the page index.
struct PageFileInfo
{
    int mainPage = 0;   // 1 when the entry's "MainPage" is 1
    int placeId = 0;    // the entry's "PlaceId" when it is a number
    char file[1024] = {}; // absolute path of the page file, UTF-8
};

// Reads the pages named by the page index, shows one at a time, switches between them
// and carries out the page-level function settings.
class PageManager : public QObject
{
    Q_OBJECT
public:
    static constexpr quint16 kDisplayPowerPort = 16232;

    static PageManager *instance(QObject *parent = nullptr);
    // The program uses instance(); tests build managers of their own.
    explicit PageManager(QObject *parent = nullptr);
    ~PageManager() override;

    // Makes the search worker of every page manager built afterwards; an empty factory
    // restores the real search with the system's endpoints.
    using SearchWorkerFactory = std::function<SearchWorker *()>;
    static void setSearchWorkerFactory(SearchWorkerFactory factory);

    // Pages an index may list: each becomes a full-screen page at start. The shipped
    // index lists 2.
    static constexpr int kMaxPages = 32;
    void getPageList(QVector<PageFileInfo> &list);
    void addPage(PageWidget *page);
    void openPage(int index);
    void startDevsMantain();
    // 300 ms later: the database fetch from the management nodes when any is set,
    // otherwise one node search.
    void startGetDataLater();
    // Starts the fetch; false when no management node is set.
    bool startGetFileData();
    // Registers the management nodes and starts their links (no file transfer).
    void connectSyncServers();
    void buildEncoderSourceRow(DataQRM_Source_DevInfo *row, const QString &ip, int nodeId, const QString &name);
    // What storing a search's nodes did, and what the GUI thread sends once it is stored.
    struct SearchStore
    {
        // The found rows, new ones with their generated names and sort places.
        QVector<OutputNode> decoders;
        QVector<DataQRM_Source_DevInfo> encoders;
        bool matrixCreated = false;
        // In order: a generated name to a new node, or the matrix set-up to a new decoder.
        struct NodeSend
        {
            QString ip;
            QString name;
            bool matrixSetup = false;
            int width = 0;
            int height = 0;
            int hz = 0;
        };
        QVector<NodeSend> sends;
    };
    // Stores the nodes the search found (on the database thread): new ones with generated
    // names, moved ones under their new address, the default matrix made when missing.
    static void writeSearchResults(const QVector<SearchNode> &encoderReplies, const QString &matrixName,
                                   SearchStore &store);
    void sendUserBoardInfo(const QString &ip, const QString &name);
    void sendUdpData(const QString &ip, const char *data, int length, quint16 port);

    const QVector<PageWidget *> &pages() const { return m_pages; }
    bool devsMantainStarted() const { return m_pollingStarted; }
    SearchWorker *searchWorker() const { return m_searchWorker; }
    const QVector<OutputNode> &decoderRows() const { return m_decoderRows; }
    const QVector<DataQRM_Source_DevInfo> &encoderRows() const { return m_encoderRows; }

public slots:
    void slotSwitchPage(QString pagefile);
    void slotFuncSetting(int type, int arg);

    void onRecvFileFinish(int result);
    void onSearchFinish();
    void onSearchReturn(SearchNode searchNode);
    void onGetUserInfo(QString ip, QString mac, UserDefInfo info);
    void onGetVoAttr(VoAttrNode attr);
    void onViAtrrReturn(ViAttrNode attr);

private:
    void restartDevsMantain();
    void sendDisplayPower(bool on);
    void showFirstPageLoading(bool show, const QString &tip);

    QVector<PageWidget *> m_pages;
    bool m_pollingStarted = false;

    // Discovery: kept for the life of the manager, never cleared.
    SearchWorker *m_searchWorker = nullptr;
    QVector<OutputNode> m_decoderRows;
    QVector<DataQRM_Source_DevInfo> m_encoderRows;
    QVector<SearchNode> m_encoderReplies; // at the index of their encoder row
    QVector<SearchNode> m_acceptedReplies;
    // Each address is accepted once, so it has at most one row of each kind: the answers
    // of thousands of nodes find theirs without walking the lists.
    QSet<QString> m_seenIps;
    QHash<QByteArray, int> m_decoderRowOf;
    QHash<QByteArray, int> m_encoderRowOf;
};
