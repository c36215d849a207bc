// The program as tests start it: the real start-up sequence, plus an action once the
// event loop runs, chosen by VELSTRO_DRIVER_ACTION:
//   report - print the state start-up left behind (key=value lines) and quit with 0
//   close  - print the state, then close every page window (the loop ends by itself)
//   heldclose - hold the database file from a connection of its own (as another program
//            would), hand three changes of another operator PC to the link, and once
//            the database thread has met the lock close every page window, printing
//            closing=<ms since the epoch> just before
//   heldsignal - as heldclose, but instead of closing print ready=1 and wait for a signal
//            (SIGTERM as a PC's shutdown sends); with VELSTRO_DRIVER_RELEASE=quit the hold
//            ends as the event loop ends, so the close can store what waits
//   search - watch the first page through the start-up search: print the overlay's tip
//            while it shows, how long it showed and the stored matrix 0, then quit
//   work   - print the database work the GUI thread did for the start, then open the
//            first page's settings window and print the work that did, and quit
//   (none) - run like the real program
// With VELSTRO_DRIVER_PROMPT=print, every dialog the program runs through its prompt is
// answered at once, and a message box's title, text and whether it is kept on top are
// printed (box=title|text|onTop).
#include "core/globaldata.h"
#include "core/prompt.h"
#include "log/logtap.h"
#include "app/startup.h"
#include "core/uidata.h"
#include "db/dbconnection.h"
#include "db/dboperation.h"
#include "db/dbworker.h"
#include "db/matrixtable.h"
#include "pages/pagemanager.h"
#include "pages/pagewidget.h"
#include "scenes/pollmanager.h"
#include "scenes/sourcepollmanager.h"
#include "widgets/loading.h"

#include "besidesleep.h"
#include "net/dataserver.h"
#include "net/netmsgheader.h"
#include "net/synctcpjsondataprocmanager.h"
#include "net/syncworkers.h"
#include "net/myudpserverthread.h"
#include "net/thirddatamanager.h"

#include <QApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMessageBox>
#include <QTcpSocket>
#include <QTimer>
#include <QUdpSocket>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <sqlite3.h>
#include <thread>
#include <cstdio>
#include <memory>

namespace {

// The longest the search overlay may show (the search itself takes about 4 s).
constexpr int kSearchShownBoundMs = 12000;

// Whether a datagram to UDP 6104 reaches the outside-control input start-up opened (it
// binds on its own thread, so datagrams are sent until one arrives).
bool outsideControlAnswers()
{
    MyUDPServerThread *receiver = ThirdDataManager::instance()->receiver();
    if (!receiver)
        return false;
    bool arrived = false;
    QObject context;
    QObject::connect(receiver, &MyUDPServerThread::sigReceiveData, &context,
                     [&arrived](const QByteArray &data) { arrived = arrived || data == "driver-6104"; });
    QUdpSocket sender;
    QDeadlineTimer deadline(10000);
    while (!arrived && !deadline.hasExpired()) {
        sender.writeDatagram("driver-6104", QHostAddress(QHostAddress::LocalHost), ThirdDataManager::kDefaultPort);
        QEventLoop loop;
        QTimer::singleShot(100, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return arrived;
}

void report()
{
    int visible = 0, maximized = 0;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && w->objectName() == QLatin1String("PageWidget")) {
            ++visible;
            maximized += w->isMaximized() ? 1 : 0;
        }
    }
    const QByteArray scale = qgetenv("QT_SCREEN_SCALE_FACTORS");
    std::printf("scale=[%s]\n", scale.constData());
    std::printf("language=%d\n", UIData::instance()->getLanguage());
    std::printf("searchMode=%d\n", UIData::instance()->getSearchMode());
    std::printf("currentUser=%d\n", UIData::instance()->getCurrentUserId());
    std::printf("maxWindowVideoNum=%d\n", UIData::instance()->getMaxWindowVideoNum(3));
    std::printf("languageDir=%s\n", GlobalData::getLanguageConfigDir().toUtf8().constData());
    std::printf("pages=%d\n", int(PageManager::instance()->pages().size()));
    std::printf("widgets=%d\n", int(QApplication::allWidgets().size()));
    std::printf("visiblePages=%d\n", visible);
    std::printf("maximizedPages=%d\n", maximized);
    std::printf("polling=%d\n", PageManager::instance()->devsMantainStarted() ? 1 : 0);
    std::printf("selectedIp=%s\n", GlobalData::instance()->getSelectedLocalIp().toUtf8().constData());
    std::printf("dbPath=%s\n", g_dbFilePath);
    std::printf("logDbPath=%s\n", g_logDbFilePath);
    struct sigaction pipe = {};
    sigaction(SIGPIPE, nullptr, &pipe);
    std::printf("sigpipeIgnored=%d\n", pipe.sa_handler == SIG_IGN ? 1 : 0);
    std::printf("highDpi=%d\n", QCoreApplication::testAttribute(Qt::AA_EnableHighDpiScaling) ? 1 : 0);
    const auto *packages = qobject_cast<DataServer *>(GlobalData::instance()->dataServer());
    std::printf("packageReceiverPort=%d\n", packages && packages->isListening() ? packages->serverPort() : 0);
    std::printf("outsideControl=%d\n", outsideControlAnswers() ? 1 : 0);
    // Whether the log tap start-up opened takes a client and forwards a line to it (the
    // program runs in a namespace of its own, so nobody else holds the port there).
    // Last, and the connection held until the report is out: the tap prints a text of
    // its own when a client leaves.
    QTcpSocket tap;
    tap.connectToHost(QHostAddress(QHostAddress::LocalHost), LogMessageClient::kDefaultPort);
    bool tapForwards = false;
    if (tap.waitForConnected(5000)) {
        // Lines reach only clients the server has taken in: send until one arrives.
        QDeadlineTimer deadline(10000);
        while (!tapForwards && !deadline.hasExpired()) {
            remoteLog(4, QStringLiteral("driver"), QStringLiteral("startup_driver.cpp"), 1);
            tapForwards = tap.waitForReadyRead(100) && tap.readAll().contains("| driver\n");
        }
    }
    std::printf("logTap=%d\n", tapForwards ? 1 : 0);
    std::fflush(stdout);
}

// Polls the first page's overlay until it has shown and hidden again (20 s at most). The
// clock starts here, at the event loop's first turn, before the search does (start-up
// starts it 300 ms after the pages), so a late poll only lengthens what is measured; a
// thread sleeping the longest time allowed beside the watch says how late the machine's
// load woke it.
void watchSearch()
{
    const QVector<PageWidget *> &pages = PageManager::instance()->pages();
    if (pages.isEmpty()) {
        std::printf("searchOverlay=none\n");
        std::fflush(stdout);
        QCoreApplication::exit(1);
        return;
    }
    Loading *overlay = pages.first()->loadingOverlay();
    bool shown = false;
    bool hidden = false;
    const BesideSleep run = timeBesideSleep(kSearchShownBoundMs, [&] {
        QEventLoop loop;
        QTimer poll;
        const QDeadlineTimer deadline(20000);
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (!shown) {
                shown = overlay->isVisible();
                if (shown)
                    std::printf("searchTip=%s\n", overlay->panel()->tipText().toUtf8().constData());
            } else if (!overlay->isVisible()) {
                hidden = true;
                loop.quit();
            }
            if (deadline.hasExpired())
                loop.quit();
        });
        poll.start(10);
        loop.exec();
    });
    if (!hidden) {
        std::printf("searchOverlay=timeout\n");
        std::fflush(stdout);
        QCoreApplication::exit(1);
        return;
    }
    std::printf("searchShownMs=%lld\nsearchBoundMs=%lld\nsearchLateMs=%lld\n", static_cast<long long>(run.tookMs),
                static_cast<long long>(run.boundMs), static_cast<long long>(run.lateMs));
    MatrixInfo matrix{};
    if (SQLiteDB::MatrixTable().getOne(0, matrix) == 0)
        std::printf("matrix0=%s|%d|%d|%d\n", matrix.name, matrix.row, matrix.col, matrix.place_id);
    std::fflush(stdout);
    QCoreApplication::exit(0);
}

// SQLite's work on the database thread once all that was queued before has run: the
// views read there.
std::uint64_t workOnDatabaseThread()
{
    auto work = std::make_shared<std::atomic<std::uint64_t>>(0);
    DbWorker::instance()->post([work] { *work = SQLiteDB::Statement::workOnThisThread(); }, nullptr, {},
                               QStringLiteral("the probe of the database thread's work"));
    DbWorker::instance()->waitForQueued(true);
    return *work;
}

// What stored rows cost: SQLite's work on the GUI thread for the start, and for opening the
// settings window on the GUI and database threads together (its lists are read on the
// latter), with the rows it returned.
void reportWork()
{
    std::printf("startWork=%llu\n", static_cast<unsigned long long>(SQLiteDB::Statement::workOnThisThread()));
    std::printf("startRows=%llu\n", static_cast<unsigned long long>(SQLiteDB::Statement::rowsStepped()));
    std::printf("widgets=%d\n", int(QApplication::allWidgets().size()));
    const QVector<PageWidget *> &pages = PageManager::instance()->pages();
    if (!pages.isEmpty()) {
        // The plans and source polls read and call scenes on the database thread on their
        // own clock: stopped, so that what is counted there is the window's own reads.
        PollManager::instance()->endAllWallPlan();
        SourcePollManager::instance()->stopAll();
        const std::uint64_t before = SQLiteDB::Statement::workOnThisThread();
        const std::uint64_t beforeOnDatabase = workOnDatabaseThread();
        QMetaObject::invokeMethod(pages.first(), "slotOpenSetting", Qt::DirectConnection);
        const std::uint64_t onGui = SQLiteDB::Statement::workOnThisThread() - before;
        const std::uint64_t onDatabase = workOnDatabaseThread() - beforeOnDatabase;
        std::printf("settingsWork=%llu\nsettingsGuiWork=%llu\n", static_cast<unsigned long long>(onGui + onDatabase),
                    static_cast<unsigned long long>(onGui));
    }
    std::fflush(stdout);
}

// Answers the dialogs the program runs, printing what its message boxes say.
class PrintingPrompt : public Prompt
{
public:
    int exec(QDialog *dialog) override
    {
        if (auto *box = qobject_cast<QMessageBox *>(dialog)) {
            std::printf("box=%s|%s|%d\n", box->windowTitle().toUtf8().constData(), box->text().toUtf8().constData(),
                        box->windowFlags().testFlag(Qt::WindowStaysOnTopHint) ? 1 : 0);
            std::fflush(stdout);
        }
        return QDialog::Accepted;
    }
};

// Set to let the hold below go.
std::atomic<bool> s_releaseHold{false};

// Holds the main database file locked for the rest of the process (or until
// s_releaseHold), as another program.
void holdTheDatabase()
{
    const QByteArray path(g_dbFilePath, int(strnlen(g_dbFilePath, sizeof g_dbFilePath)));
    std::atomic<bool> locked{false};
    std::thread([path, &locked] {
        sqlite3 *db = nullptr;
        if (sqlite3_open(path.constData(), &db) == SQLITE_OK
            && sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK) {
            locked = true;
            while (!s_releaseHold)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(db);
            return;
        }
        locked = true;
    }).detach();
    while (!locked)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

// Holds the file and hands three changes of another operator PC to the link; returns once
// the database thread has met the lock.
void queueWhileHeld()
{
    holdTheDatabase();
    for (int id = 1; id <= 3; ++id) {
        const QByteArray body = "{\"cmd\":\"openwindow\",\"devid\":1,\"height\":540,\"id\":" + QByteArray::number(id)
                                + ",\"level\":0,\"suburl\":\"\",\"type\":1,\"url\":\"rtsp://127.0.0.5/main\","
                                  "\"wallid\":1,\"walltype\":1,\"width\":960,\"x\":0,\"y\":0}";
        const QByteArray frame = NetMsgHeader::encode(SyncFrame::kCmdMessage, quint32(body.size())) + body;
        SyncTcpJsonDataProcManager::instance()->onProcessData(QStringLiteral("127.0.0.9"), frame, frame.size());
    }
    QDeadlineTimer deadline(20000);
    while (DbWorker::instance()->state() != DbWorker::State::HeldElsewhere && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

void closeWhileHeld()
{
    queueWhileHeld();
    std::printf("closing=%lld\n", QDateTime::currentMSecsSinceEpoch());
    std::fflush(stdout);
    for (PageWidget *page : PageManager::instance()->pages())
        page->close();
}

} // namespace

int main(int argc, char *argv[])
{
    static PrintingPrompt printing;
    if (qgetenv("VELSTRO_DRIVER_PROMPT") == "print")
        Prompt::install(&printing);
    const QByteArray action = qgetenv("VELSTRO_DRIVER_ACTION");
    std::function<void()> afterStart;
    if (action == "report") {
        afterStart = [] {
            report();
            QCoreApplication::exit(0);
        };
    } else if (action == "work") {
        afterStart = [] {
            reportWork();
            QCoreApplication::exit(0);
        };
    } else if (action == "search") {
        afterStart = watchSearch;
    } else if (action == "heldclose") {
        afterStart = closeWhileHeld;
    } else if (action == "heldsignal") {
        afterStart = [] {
            if (qgetenv("VELSTRO_DRIVER_RELEASE") == "quit")
                QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] { s_releaseHold = true; });
            queueWhileHeld();
            std::printf("dbPath=%s\nready=1\n", g_dbFilePath);
            std::fflush(stdout);
        };
    } else if (action == "close") {
        afterStart = [] {
            report();
            for (PageWidget *page : PageManager::instance()->pages())
                page->close();
        };
    }
    return runApplication(argc, argv, afterStart);
}
