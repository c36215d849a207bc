// The whole program as an operator starts it, with a probe for bench_nodescale. It prints
// key=value lines as they come:
//   answerMs            from main() to the GUI thread's first answer
//   pollBuffer          the receive buffer the on-line poller's socket was granted
//   stateCycle          per on-line cycle: "<ms since start> <nodes on line> <nodes polled>"
//   encoderCycle        per encoder cycle: "<ms since start> <answers taken> <encoders polled>"
// and over VELSTRO_NODESCALE_SECONDS (default 60) of operator idleness:
//   startWorstMs        the longest GUI wait until their last VELSTRO_NODESCALE_IDLE_SECONDS
//                       (default 20)
//   idleCpuPermille     the process's CPU over those last seconds, in thousandths of one core
//   residentKb, threads the process then
// then opens the settings window from the first page and prints
//   settingsListsMs     until its decoder and encoder lists hold the polled nodes (or
//                       -1 after VELSTRO_NODESCALE_LIST_SECONDS, default 300)
//   settingsWorstMs     the longest GUI wait meanwhile
//   decoderRows, encoderRows  what the lists held then
//   peakKb              the resident peak of the whole run
//   udpBufferDrops      datagrams the system dropped for full receive buffers in the
//                       namespace over the whole run (the program's and the stand-ins')
//   droppedAt           the local address and port of each socket that dropped any, in hex
// and quits.
#include "app/startup.h"
#include "net/devsmantain.h"
#include "net/devsmantainproc.h"
#include "pages/pagemanager.h"
#include "pages/pagewidget.h"
#include "settings/rxwidget.h"
#include "settings/txwidget.h"

#include "guiprobe.h"
#include "residentsize.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTableWidget>
#include <QTimer>

#include <cstdio>
#include <ctime>
#include <memory>

namespace {

QElapsedTimer g_clock;

int seconds(const char *name, int fallback)
{
    const int value = qEnvironmentVariableIntValue(name);
    return value > 0 ? value : fallback;
}

void print(const char *key, const QByteArray &value)
{
    std::printf("%s=%s\n", key, value.constData());
    std::fflush(stdout);
}

void print(const char *key, qint64 value)
{
    print(key, QByteArray::number(value));
}

qint64 processCpuUs()
{
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

// The datagrams the system dropped for full receive buffers, in this network namespace
// (/proc/net/snmp, Udp RcvbufErrors); -1 when unknown.
qint64 udpBufferDrops()
{
    QFile snmp(QStringLiteral("/proc/net/snmp"));
    if (!snmp.open(QIODevice::ReadOnly))
        return -1;
    QList<QByteArray> names;
    for (const QByteArray &line : snmp.readAll().split('\n')) {
        if (!line.startsWith("Udp: "))
            continue;
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (names.isEmpty()) {
            names = fields;
            continue;
        }
        const int at = names.indexOf("RcvbufErrors");
        return at > 0 && at < fields.size() ? fields.at(at).toLongLong() : -1;
    }
    return -1;
}

// The sockets of the namespace that dropped datagrams (/proc/net/udp), as
// "<local address:port in hex> <drops>" each, to tell the polls' from the others'.
QByteArray socketsThatDropped()
{
    QFile table(QStringLiteral("/proc/net/udp"));
    if (!table.open(QIODevice::ReadOnly))
        return "?";
    QByteArrayList out;
    const QList<QByteArray> lines = table.readAll().split('\n');
    for (int i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines.at(i).simplified().split(' ');
        if (fields.size() >= 13 && fields.last().toLongLong() > 0)
            out << fields.at(1) + ' ' + fields.last();
    }
    return out.isEmpty() ? QByteArray("none") : out.join(',');
}

// Reports every poll cycle as it ends.
void watchPolls()
{
    DevsMantain *poller = DevsMantain::instance();
    auto answers = std::make_shared<int>(0);
    QObject::connect(DevsMantainJsonProc::instance(), &DevsMantainJsonProc::signalAllEncAttrReturn, qApp,
                     [answers](AllVencAttrNode) { ++*answers; });
    QObject::connect(poller, &DevsMantain::sourceAttrFinish, qApp, [poller, answers] {
        print("encoderCycle", QByteArray::number(g_clock.elapsed()) + ' ' + QByteArray::number(*answers) + ' ' +
                                  QByteArray::number(qint64(poller->encoders().size())));
        *answers = 0;
    });
    QObject::connect(poller, &DevsMantain::updateDevsState, qApp, [poller](QVector<DevNetState> &) {
        int online = 0;
        for (const DevNetState &state : poller->lastStates())
            online += state.state == 1 ? 1 : 0;
        print("stateCycle", QByteArray::number(g_clock.elapsed()) + ' ' + QByteArray::number(online) + ' ' +
                                QByteArray::number(poller->lastStates().size()));
    });
}

int rowsOf(QWidget *settings, bool decoders)
{
    if (decoders) {
        const QList<RXWidget *> lists = settings->findChildren<RXWidget *>();
        return lists.isEmpty() ? 0 : lists.first()->table()->rowCount();
    }
    const QList<TXWidget *> lists = settings->findChildren<TXWidget *>();
    return lists.isEmpty() ? 0 : lists.first()->table()->rowCount();
}

void openSettings()
{
    const QVector<PageWidget *> &pages = PageManager::instance()->pages();
    if (pages.isEmpty()) {
        print("peakKb", peakResidentKb());
        QCoreApplication::exit(1);
        return;
    }
    const int decoders = DevsMantain::instance()->lastStates().size();
    const int encoders = int(DevsMantain::instance()->encoders().size());
    auto probe = std::make_shared<GuiProbe>();
    probe->start();
    QElapsedTimer opening;
    opening.start();
    QMetaObject::invokeMethod(pages.first(), "slotOpenSetting", Qt::DirectConnection);
    auto timer = new QTimer(qApp);
    const qint64 bound = seconds("VELSTRO_NODESCALE_LIST_SECONDS", 300) * 1000;
    QObject::connect(timer, &QTimer::timeout, qApp, [=] {
        QWidget *settings = pages.first();
        const int rx = rowsOf(settings, true);
        const int tx = rowsOf(settings, false);
        const bool complete = rx >= decoders && tx >= encoders;
        if (!complete && opening.elapsed() < bound)
            return;
        timer->stop();
        probe->stop();
        print("settingsListsMs", complete ? opening.elapsed() : -1);
        print("settingsWorstMs", probe->maxLatencyMs());
        print("decoderRows", rx);
        print("encoderRows", tx);
        print("peakKb", peakResidentKb());
        print("udpBufferDrops", udpBufferDrops());
        print("droppedAt", socketsThatDropped());
        QCoreApplication::exit(0);
    });
    timer->start(20);
}

void measure()
{
    print("answerMs", g_clock.elapsed());
    print("pollBuffer", DevsMantainProc::instance()->receiveBuffer());
    watchPolls();
    auto probe = std::make_shared<GuiProbe>();
    probe->start();
    const int total = seconds("VELSTRO_NODESCALE_SECONDS", 60);
    const int idle = qMin(seconds("VELSTRO_NODESCALE_IDLE_SECONDS", 20), total);
    auto cpuAtStart = std::make_shared<qint64>(0);
    // The GUI probe's own thread would count as the program's CPU: it stops before.
    QTimer::singleShot((total - idle) * 1000, qApp, [probe, cpuAtStart] {
        probe->stop();
        print("startWorstMs", probe->maxLatencyMs());
        *cpuAtStart = processCpuUs();
    });
    QTimer::singleShot(total * 1000, qApp, [cpuAtStart, idle] {
        print("idleCpuPermille", (processCpuUs() - *cpuAtStart) / idle / 1000);
        print("residentKb", residentKb());
        print("threads", procStatusKb("Threads:"));
        openSettings();
    });
}

} // namespace

int main(int argc, char *argv[])
{
    g_clock.start();
    return runApplication(argc, argv, measure);
}
