/*
 * Moves the whole process into a temporary working folder and HOME, and fills the folder with a
 * copy of the built resources if asked. Both settings belong to the process, so objects that
 * overlap must end in reverse order to bring the right values back. copyTree() does the copying,
 * calling itself for each subfolder.
 */
#include "testenv.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

TestEnv::TestEnv(bool copyResources)
{
    // Set only when the caller chose no platform. Qt reads it when the application object is made,
    // so this object must come first.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!m_work.isValid() || !m_home.isValid())
        return;
    m_oldCwd = QDir::currentPath();
    // qgetenv gives an empty value both for an empty and for an unset HOME; this flag tells them
    // apart.
    m_hadHome = qEnvironmentVariableIsSet("HOME");
    m_oldHome = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(m_home.path()));
    QDir().mkpath(m_home.path() + "/Documents");
    m_valid = QDir::setCurrent(m_work.path());
    if (m_valid && copyResources)
        m_valid = copyTree(runDir() + "/Resources", m_work.path() + "/Resources");
}

TestEnv::~TestEnv()
{
    if (!m_oldCwd.isEmpty())
        QDir::setCurrent(m_oldCwd);
    if (m_hadHome)
        qputenv("HOME", m_oldHome);
    else
        qunsetenv("HOME");
}

QString TestEnv::runDir()
{
    return QStringLiteral(VELSTRO_RUN_DIR);
}

QString TestEnv::sourceDir()
{
    return QStringLiteral(VELSTRO_SOURCE_DIR);
}

namespace {

// A plain copy: QFile::copy syncs every file it writes to the disk, which for the whole
// run folder, copied again for each test function, costs minutes beside another
// program's flushes. A test folder is thrown away; nothing of it needs to survive a crash.
bool copyFile(const QString &from, const QString &to)
{
    QFile in(from);
    QFile out(to);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    char buffer[64 * 1024];
    for (;;) {
        const qint64 got = in.read(buffer, sizeof buffer);
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        if (out.write(buffer, got) != got)
            return false;
    }
}

} // namespace

// Merges into an existing folder and stops at the first failure, leaving what was copied so far.
bool TestEnv::copyTree(const QString &from, const QString &to)
{
    QDir src(from);
    if (!src.exists() || !QDir().mkpath(to))
        return false;
    const QFileInfoList entries =
        src.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &fi : entries) {
        const QString target = to + '/' + fi.fileName();
        // Tested before isDir(), which follows links and would copy the linked folder's contents.
        // symLinkTarget() gives an absolute path, so a relative link becomes an absolute one to
        // the source's target.
        if (fi.isSymLink()) {
            QFile::remove(target);
            if (!QFile::link(fi.symLinkTarget(), target))
                return false;
        } else if (fi.isDir()) {
            if (!copyTree(fi.filePath(), target))
                return false;
        } else {
            // A read-only file left here could not be opened for writing, and a link would send
            // the bytes to its target.
            QFile::remove(target);
            if (!copyFile(fi.filePath(), target))
                return false;
            // Keeps the execute bits but adds owner write: a file with mode 0444 arrives as 0644.
            QFile(target).setPermissions(fi.permissions() | QFile::WriteOwner);
        }
    }
    return true;
}
