#include "testenv.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

TestEnv::TestEnv(bool copyResources)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!m_work.isValid() || !m_home.isValid())
        return;
    m_oldCwd = QDir::currentPath();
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

bool TestEnv::copyTree(const QString &from, const QString &to)
{
    QDir src(from);
    if (!src.exists() || !QDir().mkpath(to))
        return false;
    const QFileInfoList entries =
        src.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &fi : entries) {
        const QString target = to + '/' + fi.fileName();
        if (fi.isSymLink()) {
            QFile::remove(target);
            if (!QFile::link(fi.symLinkTarget(), target))
                return false;
        } else if (fi.isDir()) {
            if (!copyTree(fi.filePath(), target))
                return false;
        } else {
            QFile::remove(target);
            if (!QFile::copy(fi.filePath(), target))
                return false;
            QFile(target).setPermissions(fi.permissions() | QFile::WriteOwner);
        }
    }
    return true;
}
