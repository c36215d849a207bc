// Known-source lookups and the background-picture loader of the wall and matrix canvases.
#include "wall/canvashelpers.h"

#include "base/helpers.h"
#include "base/logtext.h"
#include "core/globaldata.h"
#include "db/sourcetable.h"
#include "net/devsmantain.h"
#include "net/projectpackage.h"

#include <QDebug>

#include <cstring>
#include <functional>

namespace CanvasHelpers {
namespace {

// Stops at the first match in list order, so of two sources with one name the earlier is returned.
// A null list counts as no match, and out is written only when something was found.
bool findFirst(const std::vector<SourceInfo> *sources, const std::function<bool(const SourceInfo &)> &match,
               SourceInfo *out)
{
    if (!sources)
        return false;
    for (const SourceInfo &source : *sources) {
        if (match(source)) {
            if (out)
                *out = source;
            return true;
        }
    }
    return false;
}

// The stored source `read` finds, for a list that is the poller's and was cut.
bool findLeftOut(const std::vector<SourceInfo> *sources, const std::function<int(SourceInfo &)> &read,
                 SourceInfo *out)
{
    DevsMantain *poller = DevsMantain::instance();
    // Only the poller's own list, told by its address, is backed up by the table, and only when
    // its read was cut. For another list, or a complete one, the miss is final and costs no
    // database read.
    if (!sources || sources != poller->sources() || !poller->sourcesLeftOut())
        return false;
    // The read goes into a zeroed record of its own, so a failed one (not 0) leaves the caller's
    // out as it was.
    SourceInfo found;
    std::memset(&found, 0, sizeof found);
    if (read(found) != 0)
        return false;
    if (out)
        *out = found;
    return true;
}

} // namespace

bool findSourceById(const std::vector<SourceInfo> *sources, const QString &sourceId, SourceInfo *out)
{
    // The table is asked only when the list has no match: || stops at the first hit.
    return findFirst(sources, [&](const SourceInfo &s) { return fieldText(s.id) == sourceId; }, out)
           || findLeftOut(sources, [&](SourceInfo &found) {
                  return SQLiteDB::SourceTable().getOne(sourceId.toUtf8().constData(), found);
              }, out);
}

bool findSourceByName(const std::vector<SourceInfo> *sources, const QString &sourceName, SourceInfo *out)
{
    return findFirst(sources, [&](const SourceInfo &s) { return fieldText(s.name) == sourceName; }, out)
           || findLeftOut(sources, [&](SourceInfo &found) {
                  return SQLiteDB::SourceTable().getOneByName(sourceName.toUtf8().constData(), found);
              }, out);
}

bool resolveUserPicture(const QString &clientPicPath, const QString &owner, QString *resolvedPath)
{
    const QByteArray name = clientPicPath.toUtf8();
    QString path;
    // Only Ok reaches the assignment below; on the other two results resolvedPath keeps the
    // caller's value and the log line tells which of them it was.
    switch (resolvePackageEntry(GlobalData::instance()->userDir(), name, false, &path)) {
    case EntryPath::Ok:
        break;
    case EntryPath::Refused:
        qWarning().noquote() << owner << "background picture refused, it leaves the user folder:"
                             << escapedForLog(name);
        return false;
    case EntryPath::NoFolder:
        qWarning().noquote() << owner << "background picture: no user folder for" << escapedForLog(name);
        return false;
    }
    if (resolvedPath)
        *resolvedPath = path;
    return true;
}

} // namespace CanvasHelpers
