/*
 * Copies the whole pages tree through TestEnv, then points the caller at its "en" subfolder.
 */
#include "fixturepages.h"

#include "testenv.h"

QString copyFixturePages(const TestEnv &env)
{
    const QString target = env.path(QStringLiteral("fixtures/pages"));
    if (!TestEnv::copyTree(TestEnv::sourceDir() + QStringLiteral("/tests/fixtures/pages"), target))
        return QString();
    return target + QStringLiteral("/en");
}
