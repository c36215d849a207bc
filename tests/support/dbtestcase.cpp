/*
 * Builds new database files before a test; cleanup fails if the lock is still held.
 */
#include "dbtestcase.h"

#include <QtTest>

void DbTestCase::init()
{
    m_db.reset(new FreshDb);
    QVERIFY(m_db->files.isValid());
}

void DbTestCase::cleanup()
{
    m_db.reset();
    QVERIFY(dbMutexFree());
}
