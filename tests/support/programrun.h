#pragma once

// The whole program started as an operator starts it, for the tests that start it: a run
// folder (a copy of an executable and the built Resources tree) with its own HOME and
// TMPDIR, the program started in a loopback-only network namespace, its output read.

#include "netns.h"
#include "testenv.h"
#include "testfiles.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>
#include <QSharedMemory>
#include <QTemporaryDir>

#include <csignal>
#include <sys/types.h>

namespace ProgramRun {

// A run folder: the given executable and a copy of the built Resources tree.
class RunFolder
{
public:
    explicit RunFolder(const QString &executable)
    {
        m_exe = m_dir.path() + "/" + QFileInfo(executable).fileName();
        m_ok = m_dir.isValid() && QFile::copy(executable, m_exe)
               && QFile::setPermissions(m_exe, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)
               && TestEnv::copyTree(TestEnv::runDir() + "/Resources", m_dir.path() + "/Resources")
               && QDir().mkpath(m_home.path() + "/Documents");
    }
    bool ok() const { return m_ok; }
    QString path(const QString &relative = QString()) const
    {
        return relative.isEmpty() ? m_dir.path() : m_dir.path() + "/" + relative;
    }
    QString exe() const { return m_exe; }
    QString home() const { return m_home.path(); }

    void writeConfig(int logOn, const QString &language = QString())
    {
        QSettings s(path("config.ini"), QSettings::IniFormat);
        s.setValue("/log/on", logOn);
        if (!language.isNull())
            s.setValue("/log/langauge", language);
    }

    // One index in the English folder naming one existing page file.
    bool writeOnePageIndex()
    {
        const QString dir = path("Resources/data/Project/config/en");
        return writeFile(dir + "/page1.json", "{}")
               && writeFile(dir + "/index.projectui", R"({"Page":[{"File":"page1.json","MainPage":1,"PlaceId":1}]})");
    }

private:
    QTemporaryDir m_dir;
    QTemporaryDir m_home;
    QString m_exe;
    bool m_ok = false;
};

// Starts the program of a run folder inside a namespace of its own, or beside the caller
// when the caller runs inside one already (a bench that serves it stand-in nodes); the
// process is killed by its pid when the object goes away.
class Program
{
public:
    enum class Namespace { Own, Callers };
    Program(const RunFolder &folder, const QString &ipcTmp, const QMap<QString, QString> &extraEnv = {},
            Namespace where = Namespace::Own)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("QT_SCREEN_SCALE_FACTORS");
        env.insert("TMPDIR", ipcTmp);
        env.insert("HOME", folder.home());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("LC_ALL", "C");
        env.insert("XDG_RUNTIME_DIR", ipcTmp);
        for (auto it = extraEnv.begin(); it != extraEnv.end(); ++it)
            env.insert(it.key(), it.value());
        m_process.setProcessEnvironment(env);
        m_process.setWorkingDirectory(folder.path());
        if (where == Namespace::Callers && LoopbackNamespace::isInside()) {
            m_process.start(folder.exe(), QStringList());
            return;
        }
        QStringList args;
        const QString program = LoopbackNamespace::wrap(folder.exe(), {}, args);
        m_process.start(program, args);
    }
    ~Program()
    {
        if (m_process.state() != QProcess::NotRunning) {
            signal(SIGKILL);
            m_process.waitForFinished(5000);
        }
    }
    QProcess &process() { return m_process; }

    // Sends a signal to the program alone. Once the process is reaped its pid reads 0, and
    // kill(0, ...) would signal the whole process group: CTest, the script that runs it and
    // every test beside this one.
    bool signal(int number)
    {
        const qint64 pid = m_process.processId();
        return m_process.state() != QProcess::NotRunning && pid > 0 && ::kill(pid_t(pid), number) == 0;
    }

    bool waitForFinished(int ms = 30000) { return m_process.waitForFinished(ms); }
    // Waits until standard error holds text; false at the deadline or when the program ended.
    bool waitForStderr(const QByteArray &text, int ms = 30000)
    {
        QDeadlineTimer deadline(ms);
        while (!stderrText().contains(text)) {
            if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning)
                return stderrText().contains(text);
            m_process.waitForReadyRead(100);
        }
        return true;
    }
    QByteArray stderrText()
    {
        m_err += m_process.readAllStandardError();
        return m_err;
    }
    QByteArray stdoutText()
    {
        m_out += m_process.readAllStandardOutput();
        return m_out;
    }
    QMap<QString, QString> report()
    {
        QMap<QString, QString> values;
        const QList<QByteArray> lines = stdoutText().split('\n');
        for (const QByteArray &line : lines) {
            const int eq = line.indexOf('=');
            if (eq > 0)
                values.insert(QString::fromUtf8(line.left(eq)), QString::fromUtf8(line.mid(eq + 1)));
        }
        return values;
    }
    void killNow()
    {
        signal(SIGKILL);
        m_process.waitForFinished(5000);
    }

private:
    QProcess m_process;
    QByteArray m_out;
    QByteArray m_err;
};

// Removes the single-instance segment keyed on this TMPDIR (Qt keys it on a file
// there) when no program holds it; true when there was one.
inline bool removeSegment(const QString &ipcTmp)
{
    const QByteArray old = qgetenv("TMPDIR");
    qputenv("TMPDIR", ipcTmp.toLocal8Bit());
    QSharedMemory segment("tarvoxen");
    const bool existed = segment.attach();
    if (existed)
        segment.detach();
    qputenv("TMPDIR", old);
    return existed;
}

// The TMPDIR of the programs of one test. A killed program leaves its segment on the
// host; it is removed when the folder goes.
class IpcTmp
{
public:
    ~IpcTmp() { removeSegment(m_dir.path()); }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};

// Holds the single-instance segment of the programs that use ipcTmp as their TMPDIR, as
// a running instance does, until it goes.
class HeldSegment
{
public:
    explicit HeldSegment(const QString &ipcTmp)
    {
        const QByteArray old = qgetenv("TMPDIR");
        qputenv("TMPDIR", ipcTmp.toLocal8Bit());
        m_segment.setKey(QStringLiteral("tarvoxen"));
        m_held = m_segment.create(1);
        qputenv("TMPDIR", old);
    }
    bool held() const { return m_held; }

private:
    QSharedMemory m_segment;
    bool m_held = false;
};

// The lines a refused start wrote to the log of a run folder.
inline int refusalLines(const RunFolder &folder)
{
    QFile log(folder.path("tarvoxen_log/Templog.log"));
    if (!log.open(QIODevice::ReadOnly))
        return 0;
    return int(log.readAll().count("another instance of the program is running: this start ends"));
}

} // namespace ProgramRun
