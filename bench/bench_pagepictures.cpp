// What hostile pictures and style sheets cost through the whole program, each beside its
// harmless twin in the same run: a page set (and a style sheet) written into a fresh run
// folder, the program started from it in a loopback-only namespace, and then
//   answer  - ms from the program's main() to its first event-loop turn with the pages up,
//   peak    - its peak resident size (VmHWM) when the clicks are done,
//   click   - the longest press and release of any styled button on the first page,
//             each followed by its repaint (three rounds),
//   lines   - the log lines refusing a picture or a sheet, or leaving pictures out.
// The bound each row is held to: answer within 3 s of the twin's, peak within 200 MB of
// it, every click within 100 ms, and the refusal lines the row expects.
// Run by hand, for example (a screen of 1920 x 1080 under Xvfb, else offscreen's):
//   xvfb-run -s "-screen 0 1920x1080x24" build-tests/bin/bench_pagepictures [row-name-part]
#include "app/startup.h"
#include "pages/pagemanager.h"
#include "pages/pagewidget.h"
#include "widgets/myqbutton.h"

#include "lyingpicture.h"
#include "netns.h"
#include "picturewriters.h"
#include "residentsize.h"
#include "testenv.h"
#include "testfiles.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

const char kChildVariable[] = "VELSTRO_BENCH_PICTURES_CHILD";

// --- The program's side ---

QElapsedTimer &sinceMain()
{
    static QElapsedTimer timer;
    return timer;
}

// The first visible page's styled buttons pressed and released three rounds, each look
// painted: the longest in ms.
qint64 longestClickMs(int *clicks)
{
    PageWidget *shown = nullptr;
    for (PageWidget *page : PageManager::instance()->pages())
        if (page->isVisible())
            shown = page;
    if (!shown)
        return -1;
    qint64 longest = 0;
    *clicks = 0;
    for (int round = 0; round < 3; ++round) {
        for (MyQButton *button : shown->findChildren<MyQButton *>()) {
            if (!button->isVisible())
                continue;
            QElapsedTimer click;
            click.start();
            QTest::mousePress(button, Qt::LeftButton);
            button->repaint();
            QTest::mouseRelease(button, Qt::LeftButton);
            button->repaint();
            longest = std::max(longest, click.elapsed());
            ++*clicks;
        }
    }
    return longest;
}

int runProgram(int argc, char *argv[])
{
    sinceMain().start();
    return runApplication(argc, argv, [] {
        std::printf("answerMs=%lld\n", static_cast<long long>(sinceMain().elapsed()));
        int clicks = 0;
        std::printf("clickMs=%lld\n", static_cast<long long>(longestClickMs(&clicks)));
        std::printf("clicks=%d\n", clicks);
        std::printf("peakKb=%lld\n", static_cast<long long>(peakResidentKb()));
        std::fflush(stdout);
        QCoreApplication::exit(0);
    });
}

// --- The bench's side ---

// A file of the page folder: its bytes, or a sparse length with bytes at its start and end.
struct File
{
    File(const QString &fileName, const QByteArray &start, qint64 sparseLength = 0, const QByteArray &end = {})
        : name(fileName), bytes(start), length(sparseLength), tail(end)
    {
    }
    QString name;
    QByteArray bytes;
    qint64 length; // 0: bytes as they are
    QByteArray tail;
};

struct Setup
{
    QList<File> files;
    QByteArray elements;  // after the page element
    QByteArray sheet;     // empty: the shipped one
    QString background{}; // the page's own picture; empty: a colour
};

struct Row
{
    QString name;
    std::function<Setup()> hostile;
    std::function<Setup()> twin;
    int lines; // refusal lines the hostile run gives
};

struct Run
{
    qint64 answerMs = -1;
    qint64 clickMs = -1;
    qint64 peakKb = -1;
    qint64 wallMs = -1;
    int lines = 0;
    int clicks = 0;
    bool ok = false;
};

QByteArray buttons(const QString &normal, const QString &pressed, int count)
{
    QByteArray out;
    for (int i = 0; i < count; ++i)
        out += QStringLiteral(R"(,{"type":"CleanButton","name":"b%1","x":%2,"y":40,"w":120,"h":60,)"
                              R"("normal_image_path":"%3","press_image_path":"%4"})")
                   .arg(i)
                   .arg(20 + i * 130)
                   .arg(normal, pressed)
                   .toUtf8();
    return out;
}

QByteArray labels(const QStringList &names, int count, const QSize &size)
{
    QByteArray out;
    for (int i = 0; i < count; ++i)
        out += QStringLiteral(R"(,{"type":"ImageLabel","name":"l%1","x":%2,"y":%3,"w":%4,"h":%5,)"
                              R"("normal_image_path":"%6"})")
                   .arg(i)
                   .arg(20 + i % 16 * 20)
                   .arg(200 + i / 16 * 20)
                   .arg(size.width())
                   .arg(size.height())
                   .arg(names[i % names.size()])
                   .toUtf8();
    return out;
}

QByteArray png16()
{
    return encodedPicture(QSize(16, 16), "png");
}

// A 16 x 16 PNG whose image data run length bytes past its rows.
QByteArray pngRunningOn(qint64 length)
{
    return pngWithDataPastRows(png16(), length);
}

// A true 16 x 16 PNG with a private chunk of length bytes, written sparse.
File pngWithHole(const QString &name, qint64 length)
{
    const QByteArray png = png16();
    QByteArray header(4, '\0');
    qToBigEndian<quint32>(quint32(length), header.data());
    return {name, png.left(33) + header + "prVt", png.size() + 12 + length, QByteArray(4, '\0') + png.mid(33)};
}

bool writeSetup(const QString &pages, const QString &sheetPath, const Setup &setup)
{
    for (const File &file : setup.files) {
        const QString path = pages + "/" + file.name;
        if (!writeFile(path, file.bytes))
            return false;
        if (file.length > 0) {
            if (!QFile::resize(path, file.length - file.tail.size()))
                return false;
            QFile out(path);
            if (!out.open(QIODevice::Append) || out.write(file.tail) != file.tail.size())
                return false;
        }
    }
    const QByteArray look = setup.background.isEmpty()
                                ? QByteArray(R"("normalBkColor":"#202830")")
                                : R"("normal_image_path":")" + setup.background.toUtf8() + '"';
    const QByteArray page = R"({"Control":[{"type":"Page","w":1920,"h":1080,)" + look + "}" + setup.elements + "]}";
    if (!setup.sheet.isEmpty() && !writeFile(sheetPath, setup.sheet))
        return false;
    return writeFile(pages + "/bench.json", page)
           && writeFile(pages + "/a.projectui", R"({"Page":[{"File":"bench.json","MainPage":1,"PlaceId":1}]})");
}

Run runOnce(const QString &self, const Setup &setup)
{
    Run run;
    QTemporaryDir folder;
    QTemporaryDir home;
    QTemporaryDir ipc;
    const QString resources = folder.path() + "/Resources";
    if (!folder.isValid() || !home.isValid() || !TestEnv::copyTree(TestEnv::runDir() + "/Resources", resources)
        || !QDir().mkpath(home.path() + "/Documents")
        || !writeSetup(resources + "/data/Project/config/en", resources + "/data/assets/qss/silvery.css", setup))
        return run;
    QSettings config(folder.path() + "/config.ini", QSettings::IniFormat);
    config.setValue("/log/on", 0);
    config.sync();

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kChildVariable, "1");
    env.insert("HOME", home.path());
    env.insert("TMPDIR", ipc.path());
    env.insert("XDG_RUNTIME_DIR", ipc.path());
    env.insert("LC_ALL", "C");
    if (!env.contains("DISPLAY") && !env.contains("QT_QPA_PLATFORM"))
        env.insert("QT_QPA_PLATFORM", "offscreen");
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(folder.path());
    QStringList args;
    QElapsedTimer wall;
    wall.start();
    program.start(LoopbackNamespace::wrap(self, {}, args), args);
    if (!program.waitForFinished(600000)) {
        program.kill();
        program.waitForFinished(5000);
        return run;
    }
    run.wallMs = wall.elapsed();
    QMap<QString, qint64> values;
    for (const QByteArray &line : program.readAllStandardOutput().split('\n')) {
        const int eq = line.indexOf('=');
        if (eq > 0)
            values.insert(QString::fromUtf8(line.left(eq)), line.mid(eq + 1).toLongLong());
    }
    for (const QByteArray &line : program.readAllStandardError().split('\n'))
        if (line.contains("picture not shown") || line.contains("pictures not shown")
            || line.contains("style sheet not applied") || line.contains("style sheet picture not shown"))
            ++run.lines;
    run.answerMs = values.value("answerMs", -1);
    run.clickMs = values.value("clickMs", -1);
    run.peakKb = values.value("peakKb", -1);
    run.clicks = int(values.value("clicks", 0));
    run.ok = run.answerMs >= 0;
    return run;
}

QList<Row> rows()
{
    const QSize screenful(1920, 1080);
    QList<Row> all;
    // Item: a picture costs what its pixels need.
    all.append({"button pictures: png whose data run 2 GB past 16 x 16",
                [] { return Setup{{{"run.png", pngRunningOn(qint64(2) << 30)}}, buttons("run.png", "run.png", 4), {}}; },
                [] { return Setup{{{"true.png", png16()}}, buttons("true.png", "true.png", 4), {}}; }, 1});
    all.append({"page background: png whose data run 2 GB past 16 x 16",
                [] { return Setup{{{"run.png", pngRunningOn(qint64(2) << 30)}}, buttons("", "", 2), {}, "run.png"}; },
                [] { return Setup{{{"true.png", png16()}}, buttons("", "", 2), {}, "true.png"}; }, 1});
    all.append({"64 labels of a 16 x 16 png carrying a 250 MB chunk",
                [] { return Setup{{pngWithHole("chunk.png", 250 << 20)}, labels({"chunk.png"}, 64, QSize(16, 16)), {}}; },
                [] { return Setup{{{"true.png", png16()}}, labels({"true.png"}, 64, QSize(16, 16)), {}}; }, 1});
    // Item: one decode per file and size, a budget for all.
    all.append({"8 image labels of one 8192 x 8192 png",
                [] { return Setup{{{"big.png", zeroPng(8192, 8192, 8)}}, labels({"big.png"}, 8, QSize(200, 120)), {}}; },
                [] { return Setup{{{"true.png", png16()}}, labels({"true.png"}, 8, QSize(200, 120)), {}}; }, 0});
    all.append({"button of an 8192 x 8192 jpeg, clicked",
                [] {
                    return Setup{{{"big.jpg", libjpegPicture(noisePicture(QSize(8192, 8192)), JpegCoding::Baseline)}},
                                 buttons("big.jpg", "big.jpg", 1), {}};
                },
                [] { return Setup{{{"true.png", png16()}}, buttons("true.png", "true.png", 1), {}}; }, 0});
    all.append({"64 labels of the screen's size naming 64 files",
                [screenful] {
                    Setup setup;
                    QStringList names;
                    for (int i = 0; i < 64; ++i) {
                        QImage picture(16, 16, QImage::Format_RGB32);
                        picture.fill(QColor(i * 4, 80, 120));
                        QByteArray bytes;
                        QBuffer buffer(&bytes);
                        buffer.open(QIODevice::WriteOnly);
                        picture.save(&buffer, "PNG");
                        names << QStringLiteral("f%1.png").arg(i);
                        setup.files.append({names.last(), bytes});
                    }
                    setup.elements = labels(names, 64, screenful);
                    return setup;
                },
                [screenful] { return Setup{{{"true.png", png16()}}, labels({"true.png"}, 64, screenful), {}}; }, 1});
    // Item: sheet sizes as Qt reads and adds them.
    all.append({"sheet: min-width 16000%",
                [] { return Setup{{}, buttons("", "", 2), "QPushButton { min-width: 16000%; }"}; },
                [] { return Setup{{}, buttons("", "", 2), "QPushButton { min-width: 16%; }"}; }, 1});
    all.append({"sheet: padding, border and margin 1080 px around a screen's minimum",
                [] {
                    return Setup{{}, buttons("", "", 2),
                                 "QPushButton { min-width: 1920px; min-height: 1080px; padding: 1080px; "
                                 "border: 1080px solid red; margin: 1080px; }"};
                },
                [] {
                    return Setup{{}, buttons("", "", 2),
                                 "QPushButton { min-width: 19px; min-height: 10px; padding: 10px; "
                                 "border: 10px solid red; margin: 10px; }"};
                },
                1});
    return all;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsSet(kChildVariable))
        return runProgram(argc, argv);
    QApplication app(argc, argv);
    if (!LoopbackNamespace::available()) {
        std::printf("%s\n", LoopbackNamespace::skipReason());
        return 1;
    }
    const QString only = app.arguments().value(1);
    const QString self = QCoreApplication::applicationFilePath();
    std::printf("%-66s %9s %9s %9s %9s %6s %6s  %s\n", "row (hostile / twin)", "answer", "wall", "peak MB", "click",
                "clicks", "lines", "within");
    bool allWithin = true;
    for (const Row &row : rows()) {
        if (!only.isEmpty() && !row.name.contains(only))
            continue;
        const Run twin = runOnce(self, row.twin());
        const Run hostile = runOnce(self, row.hostile());
        const bool within = hostile.ok && twin.ok && hostile.answerMs <= twin.answerMs + 3000
                            && hostile.peakKb <= twin.peakKb + 200 * 1024 && hostile.clickMs <= 100
                            && hostile.lines == row.lines;
        allWithin = allWithin && within;
        for (const auto &named : {qMakePair(row.name, hostile), qMakePair(QStringLiteral("  twin"), twin)})
            std::printf("%-66s %7lldms %7lldms %9.1f %7lldms %6d %6d  %s\n", qPrintable(named.first),
                        static_cast<long long>(named.second.answerMs), static_cast<long long>(named.second.wallMs),
                        named.second.peakKb / 1024.0, static_cast<long long>(named.second.clickMs),
                        named.second.clicks, named.second.lines,
                        named.first == row.name ? (within ? "yes" : "NO") : "");
        std::fflush(stdout);
    }
    return allWithin ? 0 : 2;
}
