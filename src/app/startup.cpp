#include "app/startup.h"

#include "core/globaldata.h"
#include "core/plaintextrule.h"
#include "core/prompt.h"
#include "base/helpers.h"
#include "base/hooks.h"
#include "log/logfile.h"
#include "log/logtap.h"
#include "net/dataserver.h"
#include "net/thirddatamanager.h"
#include "app/exitsignals.h"
#include "app/metatypes.h"
#include "app/peerstatefirst.h"
#include "app/startupprep.h"
#include "core/uidata.h"
#include "db/dbworker.h"
#include "pages/pagemanager.h"
#include "pages/pagewidget.h"
#include "scenes/pollmanager.h"
#include "scenes/sourcepollmanager.h"
#include "settings/encodesetfontdlg.h"
#include "wall/pollqueries.h"
#include "widgets/focusreturn.h"
#include "widgets/notifymanager.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <QApplication>
#include <QDebug>
#include <QEventLoop>
#include <QFileInfo>
#include <QLocale>
#include <QMessageBox>
#include <QSharedMemory>
#include <QStringList>
#include <QTextCodec>
#include <QTimer>
#include <QTranslator>
#include <QVector>

#include <csignal>

namespace {

// The outside-control input on UDP 6104. Its thread ends with the event loop, so none
// is left running while the process goes down.
void startOutsideControlInput()
{
    ThirdDataManager *manager = ThirdDataManager::instance();
    manager->startUdpServer();
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, manager, &ThirdDataManager::stopUdpServer);
}

// The project-package receiver on TCP 8861, created by GlobalData through its hook.
QObject *startPackageReceiver(QObject *owner)
{
    auto *server = new DataServer(owner);
    server->setPort(DataServer::kPort);
    server->openServer();
    return server;
}

const char kConfigFile[] = "config.ini";
const char kInstanceKey[] = "tarvoxen";

void logFfmpegVersion()
{
    // FFmpeg 5 registers its formats itself; only the network layer needs setting up.
    avformat_network_init();
    const unsigned v = avcodec_version();
    qDebug("FFmpeg version is: ffmpeg_version .\navcodec version is: %d=%d.%d.%d.\n", v, (v >> 16) & 0xFF,
           (v >> 8) & 0xFF, v & 0xFF);
}

QSharedMemory *instanceGuard()
{
    static QSharedMemory *guard = new QSharedMemory(QString::fromLatin1(kInstanceKey));
    return guard;
}

// True when this process now holds the single-instance segment.
bool acquireSingleInstance()
{
    QSharedMemory *guard = instanceGuard();
    // A crashed instance leaves its segment behind with nobody attached. Attaching and
    // detaching once removes such an orphan; a segment a live instance holds stays.
    if (guard->attach())
        guard->detach();
    return guard->create(1);
}

// The system does not remove a segment when its last user ends; the last detach does.
void releaseSingleInstance()
{
    instanceGuard()->detach();
}

// The language index config.ini names, or -1. Each of the four languages can be named,
// so an operator can return to Simplified Chinese after another language was stored (a
// stored choice beats the locale).
int configLanguage(const QString &config)
{
    const QString language = readStringSetting(config, QStringLiteral("/log/langauge"));
    if (language == QLatin1String("zh_cn"))
        return 0;
    if (language == QLatin1String("en"))
        return 2;
    if (language == QLatin1String("zh_tw"))
        return 1;
    if (language == QLatin1String("ru"))
        return 3;
    return -1;
}

// Returns the language index config.ini chose (which created UIData), or -1.
int readStartupConfig()
{
    const QString config = QString::fromLatin1(kConfigFile);
    if (!QFileInfo::exists(config))
        writeIntSetting(config, QStringLiteral("/log/on"), 1);
    if (readIntSetting(config, QStringLiteral("/log/on")) == 1)
        installLogHandler();
    const int index = configLanguage(config);
    if (index >= 0)
        UIData::instance()->setLanguage(index);
    return index;
}

// Another instance runs: this start ends at once, and says why in the log and on the
// screen. It reads what the start would read (config.ini, the language stored in the
// database) but creates and writes nothing of the running instance's, and leaves the log
// file's rotation to it.
void refuseSecondStart()
{
    const QString config = QString::fromLatin1(kConfigFile);
    const bool hasConfig = QFileInfo::exists(config);
    // A start without config.ini would create it with the log switched on.
    if (!hasConfig || readIntSetting(config, QStringLiteral("/log/on")) == 1) {
        // The log's empty context, as on every other line.
        const QMessageLogContext context;
        appendLogLineWithoutRotation(QtWarningMsg, context,
                                     QStringLiteral("another instance of the program is running: this start ends"));
    }

    int language = hasConfig ? configLanguage(config) : -1;
    if (language < 0)
        language = UIData::storedLanguageIn(GlobalData::getDbPath());
    if (language < 0)
        language = UIData::languageForLocale(QLocale::system());
    QTranslator qtTexts;
    QTranslator ownTexts;
    const QString qtFile = UIData::qtTranslationFileOf(language);
    if (!qtFile.isEmpty() && qtTexts.load(qtFile))
        QCoreApplication::installTranslator(&qtTexts);
    if (ownTexts.load(UIData::translationFileOf(language)))
        QCoreApplication::installTranslator(&ownTexts);

    QMessageBox box(QMessageBox::Information, QCoreApplication::translate("Startup", "提示"),
                    QCoreApplication::translate("Startup", "程序已在运行，不能再次启动。"), QMessageBox::Ok);
    // Above the running instance's full-screen pages, also where a window manager would
    // keep a window of another program below them.
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    Prompt::current()->exec(&box);
    QCoreApplication::removeTranslator(&ownTexts);
    QCoreApplication::removeTranslator(&qtTexts);
}

void createServices()
{
    GlobalData::instance();
    startOutsideControlInput();
    LogMessageClient::instance();
}

void loadFilesAndLook()
{
    GlobalData *gd = GlobalData::instance();
    // The client's indexes are made afterwards, off the GUI thread (makeLiveIndexesAside).
    const bool dbFilesOk = gd->checkDbFiles(false);
    gd->loadStyleSheet();
    gd->loadFonts();
    if (!dbFilesOk) {
        gd->initDefaultPorfile();
        gd->checkDbFiles(false);
    }
    makeLiveIndexesAside();
}

void buildPages(PageManager *manager, const QVector<PageFileInfo> &pages, bool fetchLater)
{
    manager->startDevsMantain();
    connectPlanRunners();
    for (const PageFileInfo &info : pages)
        manager->addPage(new PageWidget(1, info.mainPage, QString::fromUtf8(info.file), nullptr));
    manager->openPage(0);
    if (fetchLater)
        manager->startGetDataLater();
}

void openPages()
{
    PageManager *manager = PageManager::instance(nullptr);
    QVector<PageFileInfo> pages;
    manager->getPageList(pages);
    if (pages.isEmpty())
        return;
    // A file known to lack another PC's changes is not told to the nodes before the
    // management nodes' state has come.
    if (takeManagersStateFirst([manager, pages] { buildPages(manager, pages, false); }))
        return;
    buildPages(manager, pages, true);
}

} // namespace

void registerStartupHooks()
{
    AppHooks::setPackageReceiverStarter(startPackageReceiver);
    AppHooks::setNotifierFactory([](QObject *owner) -> Notifier * { return new NotifyManager(owner); });
    AppHooks::setRunningPlanStopper([] { PollManager::instance()->endAllWallPlan(); });
    // The font button of wall and matrix windows: the caption dialog of the window's encoder.
    AppHooks::setEncoderCaptionDialogOpener([](const QString &nodeAddress) {
        EncodeSetFontDlg dialog(nodeAddress, nullptr);
        Prompt::current()->exec(&dialog);
    });
}

void connectPlanRunners()
{
    // The views hear every plan and polling event through the relay: connected once.
    static bool connected = false;
    if (!connected) {
        connected = true;
        PollManager *plans = PollManager::instance();
        PollEvents *events = PollEvents::instance();
        QObject::connect(plans, &PollManager::signalStartWallPlan, events, &PollEvents::wallPlanStarted);
        QObject::connect(plans, &PollManager::signalEndWallPlan, events, &PollEvents::wallPlanEnded);
        QObject::connect(plans, &PollManager::signalUpdateWindow, events, &PollEvents::wallPlanStep);
        QObject::connect(SourcePollManager::instance(), &SourcePollManager::signalUpdateState, events,
                         &PollEvents::sourceStepped);
    }
    PollQueries::setPlanRunning(
        [](int wallType, int wallId) { return PollManager::instance()->isWallPlanRunning(wallType, wallId); });
    PollQueries::setPlanStarter([](int wallType, int wallId, int planId, const std::vector<PlanSceneInfo> &steps) {
        PollManager::instance()->startWallPlan(wallType, wallId, planId, steps);
    });
    PollQueries::setPlanEnder([](int wallType, int wallId) { PollManager::instance()->endWallPlan(wallType, wallId); });
    PollQueries::setCurrentSource([](const QString &planSourceId, SourceInfo *out) {
        return SourcePollManager::instance()->getCurrentSource(planSourceId, out);
    });
    PollQueries::setPollSteps([](const QString &planSourceId, std::vector<SourceInfo> *out) {
        return SourcePollManager::instance()->stepsOf(planSourceId, out);
    });
    // Starts reading the polling sources now, on the database thread, each poll as its
    // source is read; the event loop turns meanwhile, and the views built next find every
    // polling source's members in the poller.
    SourcePollManager *polls = SourcePollManager::instance();
    if (polls->isLoading()) {
        QEventLoop loop;
        QObject::connect(polls, &SourcePollManager::plansLoaded, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

void settleSettings(UIData *ui, int configLanguage)
{
    if (ui->loadedWithoutDatabase()) {
        // Made before the database paths were known (config.ini named a language, or a
        // service read a setting early): it ran on defaults and could not create the
        // administrator. Load again from the real database; config.ini's language wins.
        ui->loadFromDatabase(configLanguage);
    }
    if (ui->getSearchMode() == 0)
        ui->setSearchMode(1);
}

void selectLocalIp()
{
    QStringList ips;
    GlobalData::instance()->getLocalIpList(ips);
    if (ips.size() == 1)
        GlobalData::instance()->setSelectedLocalIp(ips.first());
    else if (ips.isEmpty())
        qDebug("no ip select ");
}

int runApplication(int argc, char *argv[], std::function<void()> afterStart)
{
    registerMetaTypes();
    // A raw send to a peer that has gone must not end the process.
    std::signal(SIGPIPE, SIG_IGN);
    registerStartupHooks();
    logFfmpegVersion();

    qputenv("QT_SCREEN_SCALE_FACTORS", QByteArray(""));
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);

    QApplication app(argc, argv);
    installExitSignals();
    // Before any widget: no label or tool tip takes a name from outside as markup.
    installPlainTextRule();

    installFocusReturn(&app);
    if (!acquireSingleInstance()) {
        refuseSecondStart();
        return -1;
    }

    const int configLanguage = readStartupConfig();
    raiseDescriptorLimit();
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("utf-8"));
    createServices();
    loadFilesAndLook();
    settleSettings(UIData::instance(), configLanguage);
    selectLocalIp();
    openPages();

    if (afterStart)
        QTimer::singleShot(0, &app, afterStart);
    const int result = app.exec();
    // What the views were shown is stored before the process ends.
    if (DbWorker *worker = DbWorker::existing())
        worker->finish();
    qDebug("---------->exit \n");
    releaseSingleInstance();
    return result;
}
