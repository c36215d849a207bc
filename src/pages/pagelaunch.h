#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

// Programs and web pages that panel buttons open. Page files and fetched databases can
// be replaced over the network, so a command line runs without a shell and never from
// the folder that packages write, and only http and https addresses are opened.
namespace PageLaunch {

// Tests replace the starter and the opener to record calls; an empty one restores the
// real QProcess::startDetached or QDesktopServices::openUrl.
using ProcessStarter = std::function<bool(const QString &program, const QStringList &arguments)>;
using UrlOpener = std::function<bool(const QUrl &url)>;
void setProcessStarter(ProcessStarter starter);
void setUrlOpener(UrlOpener opener);

// Splits the line into program and arguments (quotes group words) and starts it
// detached. False, with one log line for a refusal, when the line is empty, the program
// lies inside the data folder, or the start fails.
bool startCommandLine(const QString &commandLine);
// Opens an http or https address; false, with one log line, for any other text.
bool openWebUrl(const QString &text);

} // namespace PageLaunch
