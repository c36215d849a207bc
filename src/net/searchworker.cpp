/*
 * Forwards search and query calls straight to an owned SearchThread and relays that thread's
 * signals as its own.
 */
#include "net/searchworker.h"

SearchThreadWorker::SearchThreadWorker(const DiscoveryEndpoints &endpoints, const SearchTiming &timing,
                                       QObject *parent)
    : SearchWorker(parent), m_thread(new SearchThread(endpoints, timing))
{
    // Emitted from the collecting loop while this object lives on the GUI thread, so the automatic
    // connection queues it.
    connect(m_thread, &NodeDiscoveryThread::searchFinish, this, &SearchWorker::searchFinish);
    // Picks the one-argument overload; the four-argument one, emitted for full broadcast replies,
    // is not relayed.
    connect(m_thread, QOverload<SearchNode>::of(&NodeDiscoveryThread::signalGetNode), this,
            &SearchWorker::signalGetNode);
    connect(m_thread, &NodeDiscoveryThread::siganleGetUserDefInfo, this, &SearchWorker::siganleGetUserDefInfo);
    connect(m_thread, &NodeDiscoveryThread::signalGetVoAttr, this, &SearchWorker::signalGetVoAttr);
    connect(m_thread, &NodeDiscoveryThread::signalGetViAttr, this, &SearchWorker::signalGetViAttr);
}

SearchThreadWorker::~SearchThreadWorker()
{
    // Its destructor ends the collecting loop and waits for it.
    delete m_thread;
}

bool SearchThreadWorker::startSearch(int flags)
{
    return m_thread->startSearch(flags);
}

void SearchThreadWorker::stopSearch()
{
    // Blocks until the loop has returned, so the queued searchFinish arrives only after this call.
    m_thread->stopSearch();
}

void SearchThreadWorker::getUserDefInfo(const QString &mac, const QString &ip, int broadcast)
{
    // Works without a running search too, as sendQuery opens the socket it needs.
    m_thread->getUserDefInfo(mac, ip, broadcast);
}

void SearchThreadWorker::getViAttr(const QString &mac, const QString &ip, int broadcast)
{
    m_thread->getViAttr(mac, ip, broadcast);
}

void SearchThreadWorker::getVoAttr(const QString &mac, const QString &ip, int broadcast)
{
    m_thread->getVoAttr(mac, ip, broadcast);
}
