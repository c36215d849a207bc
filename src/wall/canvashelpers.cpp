// Known-source lookups and the background-picture loader of the wall and matrix canvases.
#include "wall/canvashelpers.h"

#include "base/helpers.h"
#include "base/logtext.h"
#include "base/picturecheck.h"
#include "core/globaldata.h"
#include "net/projectpackage.h"

#include <QDebug>

#include <cstring>
#include <functional>

namespace CanvasHelpers {
namespace {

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

} // namespace

bool findSourceById(const std::vector<SourceInfo> *sources, const QString &sourceId, SourceInfo *out)
{
    return findFirst(sources, [&](const SourceInfo &s) { return fieldText(s.id) == sourceId; }, out);
}

bool findSourceByName(const std::vector<SourceInfo> *sources, const QString &sourceName, SourceInfo *out)
{
    return findFirst(sources, [&](const SourceInfo &s) { return fieldText(s.name) == sourceName; }, out);
}

bool loadUserPicture(const QString &clientPicPath, const QString &owner, QImage *out, QString *resolvedPath)
{
    const QByteArray name = clientPicPath.toUtf8();
    QString path;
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
    if (out)
        *out = checkedPicture(path);
    if (resolvedPath)
        *resolvedPath = path;
    return true;
}

} // namespace CanvasHelpers
