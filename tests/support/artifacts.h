#pragma once

#include <QString>

class QImage;

// Where a test keeps a file for CI to collect (build-tests/artifacts/<fileName>); the
// folder is made and an older file of that name removed.
QString artifactPath(const QString &fileName);

// Keeps a grabbed picture there under fileName. False when it cannot be written.
bool keepArtifact(const QImage &image, const QString &fileName);
