#include "artifacts.h"

#include "testenv.h"

#include <QDir>
#include <QFile>
#include <QImage>

QString artifactsFolder()
{
    const QString dir = TestEnv::runDir() + "/../artifacts";
    QDir().mkpath(dir);
    return dir;
}

bool keepArtifact(const QImage &image, const QString &name)
{
    const QString path = artifactsFolder() + '/' + name;
    QFile::remove(path);
    return image.save(path);
}
