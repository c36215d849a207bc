/*
 * Starts programs and opens web addresses after checking them. A command line is split, its
 * program resolved to a real file and compared with the data folder; an address is parsed strictly
 * and tested for host and scheme. What passes goes to the installed starter or opener, kept in a
 * function-local static, or to Qt when that is empty.
 */
#include "pages/pagelaunch.h"

#include "core/globaldata.h"

#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace {

PageLaunch::ProcessStarter &processStarter()
{
    static PageLaunch::ProcessStarter starter;
    return starter;
}

PageLaunch::UrlOpener &urlOpener()
{
    static PageLaunch::UrlOpener opener;
    return opener;
}

// The file the system would run for this program name: a bare name is looked up in
// PATH, anything with a slash is taken from the working folder. Symlinks resolved;
// empty when there is no such file.
QString resolvedProgram(const QString &program)
{
    QString path = program;
    if (!program.contains(QLatin1Char('/')))
        path = QStandardPaths::findExecutable(program);
    if (path.isEmpty())
        return QString();
    return QFileInfo(path).canonicalFilePath();
}

bool insideFolder(const QString &canonicalFile, const QString &folder)
{
    QString root = QFileInfo(folder).canonicalFilePath();
    // A folder that does not exist yet has no canonical path, so its cleaned absolute path is
    // compared instead.
    if (root.isEmpty())
        root = QDir::cleanPath(QDir(folder).absolutePath());
    // The added slash keeps a sibling apart: with the root /a/data, the file /a/data2/x does not
    // match.
    return canonicalFile.startsWith(root + QLatin1Char('/'));
}

} // namespace

namespace PageLaunch {

void setProcessStarter(ProcessStarter starter)
{
    processStarter() = std::move(starter);
}

void setUrlOpener(UrlOpener opener)
{
    urlOpener() = std::move(opener);
}

bool startCommandLine(const QString &commandLine)
{
    QStringList arguments = QProcess::splitCommand(commandLine);
    if (arguments.isEmpty())
        return false;
    const QString program = arguments.takeFirst();
    const QString file = resolvedProgram(program);
    // A program that resolves to no file is not refused here; it goes on to the starter, whose
    // result is returned.
    if (!file.isEmpty() && insideFolder(file, GlobalData::getDataDir())) {
        qWarning().noquote() << "Refused to start a program from the data folder:" << file;
        return false;
    }
    if (processStarter())
        return processStarter()(program, arguments);
    return QProcess::startDetached(program, arguments);
}

bool openWebUrl(const QString &text)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        // User name and password are cut from the address before it reaches the log.
        qWarning().noquote() << "Refused to open a web address that is not http or https:"
                             << url.toDisplayString(QUrl::RemoveUserInfo);
        return false;
    }
    if (urlOpener())
        return urlOpener()(url);
    return QDesktopServices::openUrl(url);
}

} // namespace PageLaunch
