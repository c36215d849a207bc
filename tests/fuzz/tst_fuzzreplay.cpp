// Feeds every committed corpus file to its fuzz target's entry function, so the inputs
// that once crashed a parser, and the seeds, keep passing without libFuzzer.
#include "fuzzentries.h"

#include <QDir>
#include <QFile>
#include <QtTest>

class TestFuzzReplay : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { fuzzInitOnce(); }
    void cleanupTestCase() { fuzzRemoveFiles(); }

    void replay_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("file");
        for (const FuzzTarget *t = kFuzzTargets; t->name; ++t) {
            const QDir dir(QStringLiteral(VELSTRO_FUZZ_CORPUS "/") + t->name);
            const QStringList files = dir.entryList(QDir::Files, QDir::Name);
            // Every target has seeds: an empty folder would prove nothing.
            QVERIFY2(!files.isEmpty(), t->name);
            for (const QString &file : files)
                QTest::addRow("%s/%s", t->name, qPrintable(file)) << QString::fromLatin1(t->name)
                                                                  << dir.filePath(file);
        }
    }
    void replay()
    {
        QFETCH(QString, target);
        QFETCH(QString, file);
        const FuzzTarget *t = findFuzzTarget(target.toLatin1().constData());
        QVERIFY(t);
        QFile in(file);
        QVERIFY(in.open(QIODevice::ReadOnly));
        const QByteArray bytes = in.readAll();
        QVERIFY(size_t(bytes.size()) <= t->maxLen);
        QCOMPARE(t->entry(reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size())), 0);
    }
};

QTEST_GUILESS_MAIN(TestFuzzReplay)
#include "tst_fuzzreplay.moc"
