#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A private working folder holding a copy of the built Resources tree, with HOME pointed
// at a private folder, so tests never touch the real user folder. The previous working
// folder and HOME come back when the object goes away.
class TestEnv
{
public:
    explicit TestEnv(bool copyResources = true);
    ~TestEnv();
    TestEnv(const TestEnv &) = delete;
    TestEnv &operator=(const TestEnv &) = delete;

    bool isValid() const { return m_valid; }
    QString workDir() const { return m_work.path(); }
    QString homeDir() const { return m_home.path(); }
    QString path(const QString &relative) const { return m_work.path() + '/' + relative; }

    // The run folder made by the build (executable, Resources).
    static QString runDir();
    static QString sourceDir();

    // Copies a folder tree; links are recreated as links, never followed.
    static bool copyTree(const QString &from, const QString &to);

private:
    QTemporaryDir m_work;
    QTemporaryDir m_home;
    QString m_oldCwd;
    QByteArray m_oldHome;
    bool m_hadHome = false;
    bool m_valid = false;
};
