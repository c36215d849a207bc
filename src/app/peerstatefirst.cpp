// The start-up fetch made before the pages, after a close that left another PC's changes unstored.
#include "app/peerstatefirst.h"

#include "base/crypto.h"
#include "base/helpers.h"
#include "core/uidata.h"
#include "db/peerchangesmark.h"
#include "net/synctcpjsondataprocmanager.h"
#include "widgets/loading.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <memory>

namespace {

// What the start waits for a management node's file before it builds the pages on the
// file as it is (conf.ini, [database]): a base for the answer and the header, plus the
// announced size at the lowest rate a working link gives.
constexpr int kDefaultFetchBaseSeconds = 30;
constexpr int kMaxFetchBaseSeconds = 3600;
constexpr qint64 kDefaultFetchMinRate = 1024 * 1024;

struct FetchBound
{
    qint64 baseMs = kDefaultFetchBaseSeconds * 1000;
    qint64 minBytesPerSecond = kDefaultFetchMinRate;

    // The whole transfer's deadline, from the fetch's start, once the size is known.
    qint64 deadlineMs(qint64 size) const { return baseMs + size * 1000 / minBytesPerSecond; }
};

FetchBound fetchBound()
{
    const QString conf = passwordKeySettingsPath();
    FetchBound bound;
    const int base = readIntSetting(conf, QStringLiteral("/database/fetch_base_s"));
    if (base > 0)
        bound.baseMs = qint64(std::min(base, kMaxFetchBaseSeconds)) * 1000;
    const int rate = readIntSetting(conf, QStringLiteral("/database/fetch_min_rate"));
    if (rate > 0)
        bound.minBytesPerSecond = rate;
    return bound;
}

// Shown while the start waits for the file: the pages are not up yet, and the operator
// is told why.
MyLoading *showWaitingWindow()
{
    auto *window = new MyLoading;
    window->setWindowFlag(Qt::WindowStaysOnTopHint);
    window->setCancelVisible(false);
    window->setTipText(QCoreApplication::translate("ManagersStateFirst",
                                                   "正在从管理节点获取其他操作电脑的修改，获取后显示页面……"));
    window->moveToCenter(nullptr);
    window->show();
    window->startAnimation();
    return window;
}

} // namespace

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

    // Everything below lives until the pages are built, then goes.
    auto *waiting = new QObject(sync);
    const QPointer<MyLoading> window = showWaitingWindow();
    auto answers = std::make_shared<int>(0);
    const int nodes = ips.size();
    const FetchBound bound = fetchBound();
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    const auto build = [waiting, window, answers, buildPages] {
        *answers = -1;
        waiting->deleteLater();
        if (window) {
            window->stopAnimation();
            window->deleteLater();
        }
        buildPages();
    };

    // A node that sends slowly does not keep the pages off the screen: past the deadline
    // they are built on the file as it is, and the file is installed when it comes.
    auto *deadline = new QTimer(waiting);
    deadline->setSingleShot(true);
    QObject::connect(deadline, &QTimer::timeout, waiting, [answers, started, build] {
        if (*answers < 0)
            return;
        qWarning("the management nodes' state has not come within %lld ms: the pages show the file as it is, which "
                 "may lack changes of another operator PC; the file is installed when it comes",
                 static_cast<long long>(started->elapsed()));
        build();
    });
    deadline->start(int(std::min<qint64>(bound.baseMs, INT_MAX)));
    QObject::connect(sync, &SyncTcpJsonDataProcManager::recvDBFileAnnounced, waiting,
                     [deadline, started, bound](const QString &, qint64 size) {
                         const qint64 left = bound.deadlineMs(size) - started->elapsed();
                         if (left > deadline->remainingTime())
                             deadline->start(int(std::min<qint64>(left, INT_MAX)));
                     });

    // Every node is asked; a refusal waits for the others' answers.
    QObject::connect(sync, &SyncTcpJsonDataProcManager::recvDBFileFinish, waiting,
                     [answers, nodes, build](int result) {
                         if (*answers < 0)
                             return; // built already: later answers are the page manager's alone
                         ++*answers;
                         if (result != 0 && *answers < nodes)
                             return;
                         if (result != 0)
                             qWarning("the management nodes' state was not fetched (%d): the pages show the file as "
                                      "it is, which may lack changes of another operator PC",
                                      result);
                         build();
                     });
    sync->start(2);
    return true;
}
