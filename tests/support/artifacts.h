#pragma once

#include <QString>

// Where a test keeps a file for CI to collect (build-tests/artifacts/<fileName>); the
// folder is made and an older file of that name removed.
QString artifactPath(const QString &fileName);
