// The whole program as an operator starts it, with a probe for bench_storedfiles. Once the
// event loop first runs it prints, as key=value lines:
//   answerMs         from main() to the GUI thread's first answer
//   startWorstMs     the longest GUI wait over the next VELSTRO_PROBE_SECONDS (default 5)
//   settingsMs       from the first page's settings button to the next answer
//   settingsWorstMs  the longest GUI wait over the seconds after it
//   peakKb           the resident peak of the whole run
// and quits.
#include "app/startup.h"
#include "pages/pagemanager.h"
#include "pages/pagewidget.h"

#include "guiprobe.h"
#include "residentsize.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

QElapsedTimer g_clock;

int probeSeconds()
{
    const int seconds = qEnvironmentVariableIntValue("VELSTRO_PROBE_SECONDS");
    return seconds > 0 ? seconds : 5;
}

void print(const char *key, qint64 value)
{
    std::printf("%s=%lld\n", key, static_cast<long long>(value));
    std::fflush(stdout);
}

// Runs then() after the GUI thread answered a call queued now, with the time it took.
void afterAnswer(const std::function<void(qint64)> &then)
{
    QElapsedTimer waited;
    waited.start();
    QTimer::singleShot(0, qApp, [then, waited] { then(waited.elapsed()); });
}

// Probes the GUI thread for the probe seconds, then gives the longest wait to then().
void probeWhile(const std::function<void(qint64)> &then)
{
    auto probe = std::make_shared<GuiProbe>();
    probe->start();
    QTimer::singleShot(probeSeconds() * 1000, qApp, [probe, then] {
        probe->stop();
        then(probe->maxLatencyMs());
    });
}

void measure()
{
    print("answerMs", g_clock.elapsed());
    probeWhile([](qint64 startWorst) {
        print("startWorstMs", startWorst);
        const QVector<PageWidget *> &pages = PageManager::instance()->pages();
        if (pages.isEmpty()) {
            print("peakKb", peakResidentKb());
            QCoreApplication::exit(1);
            return;
        }
        QElapsedTimer opening;
        opening.start();
        QMetaObject::invokeMethod(pages.first(), "slotOpenSetting", Qt::DirectConnection);
        afterAnswer([opening](qint64) {
            print("settingsMs", opening.elapsed());
            probeWhile([](qint64 settingsWorst) {
                print("settingsWorstMs", settingsWorst);
                print("peakKb", peakResidentKb());
                QCoreApplication::exit(0);
            });
        });
    });
}

} // namespace

int main(int argc, char *argv[])
{
    g_clock.start();
    return runApplication(argc, argv, measure);
}
