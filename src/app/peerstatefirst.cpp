// The start-up fetch made before the pages, after a close that left another PC's changes unstored.
#include "app/peerstatefirst.h"

#include "core/uidata.h"
#include "db/peerchangesmark.h"
#include "net/synctcpjsondataprocmanager.h"

#include <QObject>
#include <QStringList>

#include <memory>

bool takeManagersStateFirst(std::function<void()> buildPages)
{
    if (!SQLiteDB::peerChangesMarked())
        return false;
    const QStringList ips = SyncTcpJsonDataProcManager::validManagerIps(UIData::instance()->getManagerIp());
    if (ips.isEmpty()) {
        qWarning("a close left changes of another operator PC unstored, and no management node is set: the pages "
                 "show the file as it is");
        return false;
    }
    qWarning("a close left changes of another operator PC unstored: the management nodes' state is fetched before "
             "the pages tell the nodes what the file holds");
    SyncTcpJsonDataProcManager *sync = SyncTcpJsonDataProcManager::instance();
    sync->setManagerIps(ips);
    // The connection lives as long as this object, which sync owns in case no answer ever ends the
    // wait.
    auto *waiting = new QObject(sync);
    // Shared because the lambda outlives this call; it counts answers until the pages are built,
    // then holds -1.
    auto answers = std::make_shared<int>(0);
    const int nodes = ips.size();
    QObject::connect(sync, &SyncTcpJsonDataProcManager::recvDBFileFinish, waiting,
                     [waiting, answers, nodes, buildPages](int result) {
                         if (*answers < 0)
                             return; // built already: later answers are the page manager's alone
                         // The first good answer builds at once, a failure only when it is the
                         // last. With three nodes, failures one and two return here; the third
                         // makes the count 3, not below 3, and goes on.
                         ++*answers;
                         if (result != 0 && *answers < nodes)
                             return;
                         *answers = -1;
                         // Deletion is deferred because this slot still runs on the connection.
                         // Until then the -1 set before buildPages stops a second build, also for
                         // an answer that arrives while buildPages turns the event loop.
                         waiting->deleteLater();
                         if (result != 0)
                             qWarning("the management nodes' state was not fetched (%d): the pages show the file as "
                                      "it is, which may lack changes of another operator PC",
                                      result);
                         buildPages();
                     });
    // Started after the connection is made, so no answer can be missed.
    sync->start(2);
    return true;
}
