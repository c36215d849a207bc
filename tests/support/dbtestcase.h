#pragma once

// Base of table tests: fresh database files for every test function, with the path
// buffers pointed at them, dropped again after it; the database lock must be free then.
#include "dbtestutil.h"

#include <QObject>
#include <QStringList>
#include <memory>

class DbTestCase : public QObject
{
    Q_OBJECT
protected:
    std::unique_ptr<FreshDb> m_db;

    // First column of every row of a query on the main file.
    QStringList rows(const QString &sql) const { return m_db->mainRows(sql); }
    // SQL run on the main file outside the code under test; SQLite's code.
    int exec(const QString &sql) const { return m_db->mainExec(sql); }

private slots:
    void init();
    void cleanup();
};
