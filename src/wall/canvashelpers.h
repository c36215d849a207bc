#pragma once

#include "db/sourceinfo.h"

#include <QImage>
#include <QString>

#include <vector>

// What the wall canvas and the matrix output canvases share above the widget-free model:
// the lookups in the known-source list and the background picture below the user folder.
namespace CanvasHelpers {

// Copies the first source of sources (the known sources, DevsMantain's list read in
// place, unless a test gives its own) whose id text is sourceId, or whose name is
// sourceName, into out (when given); false when none is or sources is null. When the
// poller's read of the sources left stored ones out, a source missing from its list is
// looked up in the table: every stored source stays known.
bool findSourceById(const std::vector<SourceInfo> *sources, const QString &sourceId, SourceInfo *out);
bool findSourceByName(const std::vector<SourceInfo> *sources, const QString &sourceName, SourceInfo *out);

// Resolves the picture clientPicPath names below the user folder of GlobalData into
// resolvedPath; the canvases show it as a shared decode at their size. A name that leads
// out of that folder (the database may come from another PC) resolves to nothing and
// writes one escaped log line naming owner. Ok: the path was resolved (there may be no
// such picture).
bool resolveUserPicture(const QString &clientPicPath, const QString &owner, QString *resolvedPath);

} // namespace CanvasHelpers
