#pragma once

#include <QString>

class QImage;

// Keeps a grab under the name given where CI collects its artifacts (next to the run
// folder), replacing an older one. False when it cannot be written.
bool keepArtifact(const QImage &image, const QString &name);

// The artifacts folder, made when missing.
QString artifactsFolder();
