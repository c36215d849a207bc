#include "artifacts.h"

#include "testenv.h"

#include <QDir>
#include <QFile>

QString artifactPath(const QString &fileName)
{
    const QString folder = TestEnv::runDir() + QStringLiteral("/../artifacts");
    QDir().mkpath(folder);
    const QString path = folder + '/' + fileName;
    QFile::remove(path);
    return path;
}
