/*
 * Builds paths in an artifacts folder beside the run directory, clearing the name first so that a
 * failed save leaves no stale picture.
 */
#include "artifacts.h"

#include "testenv.h"

#include <QDir>
#include <QFile>
#include <QImage>

QString artifactPath(const QString &fileName)
{
    const QString folder = TestEnv::runDir() + QStringLiteral("/../artifacts");
    QDir().mkpath(folder);
    const QString path = folder + '/' + fileName;
    QFile::remove(path);
    return path;
}

bool keepArtifact(const QImage &image, const QString &fileName)
{
    return image.save(artifactPath(fileName));
}
