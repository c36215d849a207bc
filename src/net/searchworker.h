#pragma once

#include "net/discoveryendpoints.h"
#include "net/noderecords.h"
#include "net/searchthread.h"

#include <QObject>
#include <QString>

// The operations and signals of the discovery search that the page manager uses. The
// program's worker is SearchThreadWorker; tests give the page manager one of their own.
// All operations are called on the GUI thread and the signals arrive there.
class SearchWorker : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Bit 0 multicast, bit 1 broadcast. False, doing nothing, while a search runs.
    virtual bool startSearch(int flags) = 0;
    // Ends a running search and closes the multicast socket.
    virtual void stopSearch() = 0;
    // The queries, by the route the node's reply came by (its from_broadcast).
    virtual void getUserDefInfo(const QString &mac, const QString &ip, int broadcast) = 0;
    virtual void getViAttr(const QString &mac, const QString &ip, int broadcast) = 0;
    virtual void getVoAttr(const QString &mac, const QString &ip, int broadcast) = 0;

signals:
    void searchFinish();
    void signalGetNode(SearchNode searchNode);
    void siganleGetUserDefInfo(QString ip, QString mac, UserDefInfo userDefInfo);
    void signalGetVoAttr(VoAttrNode voAttrNode);
    void signalGetViAttr(ViAttrNode viAttrNode);
};

// The real search: a SearchThread it owns, whose signals it passes on. The thread emits
// the found nodes and the end of a search from its collecting loop; they are passed on
// queued, so they arrive on the GUI thread in the order they were emitted.
class SearchThreadWorker : public SearchWorker
{
    Q_OBJECT
public:
    explicit SearchThreadWorker(const DiscoveryEndpoints &endpoints = DiscoveryEndpoints::standard(),
                                const SearchTiming &timing = SearchTiming(), QObject *parent = nullptr);
    ~SearchThreadWorker() override;

    bool startSearch(int flags) override;
    void stopSearch() override;
    void getUserDefInfo(const QString &mac, const QString &ip, int broadcast) override;
    void getViAttr(const QString &mac, const QString &ip, int broadcast) override;
    void getVoAttr(const QString &mac, const QString &ip, int broadcast) override;

    SearchThread *thread() const { return m_thread; }

private:
    SearchThread *m_thread;
};
