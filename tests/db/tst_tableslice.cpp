// Reading stored tables a page at a time: the pages, read on and back, hold every row of
// the whole ordered reading once and in its order, whatever the order column holds
// (ties, NULLs, text and real numbers in an integer column); a page takes its rows and
// one more, wherever it lies in the table.
#include "db/dboperation.h"
#include "db/matrixscenetable.h"
#include "db/sourcetable.h"
#include "db/tableslice.h"
#include "db/wallscenetable.h"

#include "dbtestutil.h"
#include "tempdb.h"
#include "scenerows.h"

#include <QtTest>

#include <memory>

namespace {

using ScenePages = SQLiteDB::PagedRows<SceneInfo>;

ScenePages::Reader wallScenes(int wallId)
{
    return [wallId](const SQLiteDB::SliceKey &after, int limit, std::vector<SceneInfo> &rows,
                    std::vector<SQLiteDB::SliceKey> &keys) {
        return SQLiteDB::WallSceneTable().Get_ScenePage(wallId, after, limit, rows, keys);
    };
}

QStringList names(const std::vector<SceneInfo> &scenes)
{
    QStringList out;
    for (const SceneInfo &scene : scenes)
        out << QString::fromUtf8(scene.name);
    return out;
}

} // namespace

class TestTableSlice : public QObject
{
    Q_OBJECT
    std::unique_ptr<FreshDb> m_db;

private slots:
    void init() { m_db.reset(new FreshDb); }
    void cleanup() { m_db.reset(); }

    void grantedSlicesHoldTheGrantedOrder_data()
    {
        QTest::addColumn<int>("every"); // every n-th source is granted; 0 none
        QTest::addColumn<int>("from");  // and only those numbered from here
        QTest::newRow("all") << 1 << 1;
        QTest::newRow("every seventh") << 7 << 1;
        QTest::newRow("only the last few, past the rounds") << 1 << 2990;
        QTest::newRow("none") << 0 << 1;
    }
    // Sources granted to a user, slice by slice, are the ones the join of the two tables
    // gives, each once and in its order, however thinly they are granted; the grants of
    // another user count for nothing.
    void grantedSlicesHoldTheGrantedOrder()
    {
        QFETCH(int, every);
        QFETCH(int, from);
        const int stored = 3000;
        QVERIFY(TempDb::insertNumbered(m_db->mainPath(),
                                       "INSERT INTO dp_source (id, name, type, ip, media_url, group_id, sort) VALUES "
                                       "('s' || ?1, 'n' || (?1 % 97), 1, '127.0.0.2', 'rtsp://x', ?1 % 2, ?1 % 13)",
                                       1, stored));
        QVERIFY(TempDb::insertNumbered(m_db->mainPath(),
                                       "INSERT INTO dp_user_source (user_id, source_id) VALUES (1, 's' || ?1)", 1,
                                       stored));
        if (every > 0)
            QVERIFY(TempDb::insertNumbered(
                m_db->mainPath(),
                QStringLiteral("INSERT INTO dp_user_source (user_id, source_id) SELECT 0, 's' || ?1 WHERE ?1 %% %1 = 0 "
                               "AND ?1 >= %2")
                    .arg(every)
                    .arg(from)
                    .replace("%%", "%"),
                1, stored));
        const QStringList whole = m_db->mainRows(
            "SELECT id FROM dp_source WHERE group_id = 1 AND id IN (SELECT source_id FROM dp_user_source WHERE "
            "user_id = 0) ORDER BY sort, name, rowid");
        const int group = 1;
        QStringList paged;
        SQLiteDB::SliceKey after;
        for (int slice = 0; slice < stored; ++slice) {
            std::vector<DataQRM_Source_DevInfo> rows;
            std::vector<SQLiteDB::SliceKey> keys;
            const quint64 before = SQLiteDB::Statement::rowsStepped();
            QCOMPARE(SQLiteDB::SourceTable().getGrantedSlice(0, &group, QString(), after, 10, rows, keys), 0);
            const quint64 read = SQLiteDB::Statement::rowsStepped() - before;
            // One row counts the user's grants. Many: the rounds take 10, 40 and 160 rows in
            // order with their grants, then the ten chosen. Few: those grants, then the ten.
            const int granted = every > 0 ? (stored - from + 1) / every : 0;
            const int bound = 1 + (granted > SQLiteDB::kFewGrants ? 2 * (10 + 40 + 160) : granted) + 10;
            QVERIFY2(read <= quint64(bound), qPrintable(QString::number(read)));
            QCOMPARE(keys.size(), rows.size());
            for (const DataQRM_Source_DevInfo &row : rows)
                paged << QString::fromLatin1(row.id);
            if (rows.size() < 10)
                break;
            after = keys.back();
        }
        QCOMPARE(paged, whole);
    }

    void pagesHoldTheWholeOrder_data()
    {
        QTest::addColumn<QString>("ids"); // the id column of rows "r0", "r1", ... in table order
        QTest::addColumn<int>("perPage");
        // The first page read by the pages themselves, or read before (as on the database
        // thread) and handed over.
        QTest::addColumn<bool>("firstPageGiven");
        for (bool given : {false, true}) {
            const char *how = given ? ", first page given" : "";
            QTest::addRow("ascending%s", how) << "1,2,3,4,5,6,7" << 3 << given;
            QTest::addRow("stored backwards%s", how) << "7,6,5,4,3,2,1" << 2 << given;
            QTest::addRow("ties across pages%s", how) << "5,5,5,5,5,1,9,5" << 2 << given;
            QTest::addRow("all tie%s", how) << "4,4,4,4,4" << 1 << given;
            QTest::addRow("nulls first%s", how) << "3,NULL,1,NULL,NULL,2" << 2 << given;
            QTest::addRow("text and real ids%s", how) << "'b',2.5,1,'a',NULL,2,'a'" << 2 << given;
            QTest::addRow("one page exactly%s", how) << "1,2,3" << 3 << given;
            QTest::addRow("a page larger than the table%s", how) << "2,1" << 5 << given;
        }
    }

    void pagesHoldTheWholeOrder()
    {
        QFETCH(QString, ids);
        QFETCH(int, perPage);
        QFETCH(bool, firstPageGiven);
        const QStringList values = ids.split(',');
        for (int i = 0; i < values.size(); ++i)
            QCOMPARE(m_db->mainExec(QStringLiteral("INSERT INTO dp_wall_scene (id, name, user_id, wall_id) "
                                                   "VALUES (%1, 'r%2', 0, 7)")
                                        .arg(values[i])
                                        .arg(i)),
                     0);
        // Rows of another wall and of another user stay out of every page.
        QCOMPARE(m_db->mainExec("INSERT INTO dp_wall_scene (id, name, user_id, wall_id) VALUES (1, 'other wall', 0, 8),"
                                " (1, 'other user', 1, 7)"),
                 0);
        const QStringList whole =
            m_db->mainRows("SELECT name FROM dp_wall_scene WHERE wall_id = 7 AND user_id = 0 ORDER BY id, rowid");
        QCOMPARE(whole.size(), values.size());

        ScenePages pages;
        if (firstPageGiven) {
            std::vector<SceneInfo> first;
            std::vector<SQLiteDB::SliceKey> keys;
            QCOMPARE(wallScenes(7)(SQLiteDB::SliceKey(), perPage + 1, first, keys), 0);
            pages.resetWithFirstPage(wallScenes(7), perPage, std::move(first), std::move(keys));
        } else {
            pages.reset(wallScenes(7), perPage);
        }
        QList<QStringList> seen;
        QStringList joined;
        forever {
            const quint64 before = SQLiteDB::Statement::rowsStepped();
            QVERIFY(!pages.rows().empty());
            QVERIFY(int(pages.rows().size()) <= perPage);
            seen << names(pages.rows());
            joined << seen.last();
            QVERIFY2(joined.size() <= whole.size(), "a row was read twice"); // and paging would not end
            QCOMPARE(pages.knownPages(), pages.page() + 1 + (pages.hasNext() ? 1 : 0));
            if (!pages.next())
                break;
            QVERIFY(SQLiteDB::Statement::rowsStepped() - before <= quint64(perPage + 1));
        }
        QCOMPARE(joined, whole);
        QCOMPARE(seen.size(), (values.size() + perPage - 1) / perPage);
        // Back, page by page, to what each showed.
        for (int page = seen.size() - 1; page >= 0; --page) {
            QCOMPARE(pages.page(), page);
            QCOMPARE(names(pages.rows()), seen[page]);
            if (page > 0)
                QVERIFY(pages.previous());
        }
        QVERIFY(!pages.previous());

        // The whole reading is the same order.
        std::vector<SceneInfo> all;
        QCOMPARE(SQLiteDB::WallSceneTable().Get_SceneInfo(7, all), 0);
        QCOMPARE(names(all), whole);
    }

    // A page far into a large table reads what the first does; an empty table has no page.
    void farPagesCostAPage()
    {
        QVERIFY(storeSceneRows(m_db->mainPath(), "dp_matrix_scene", 3, 1, 20000));
        ScenePages pages;
        const quint64 start = SQLiteDB::Statement::rowsStepped();
        pages.reset(
            [](const SQLiteDB::SliceKey &after, int limit, std::vector<SceneInfo> &rows,
               std::vector<SQLiteDB::SliceKey> &keys) {
                return SQLiteDB::MatrixSceneTable().Get_ScenePage(3, after, limit, rows, keys);
            },
            100);
        for (int page = 1; page < 150; ++page)
            QVERIFY(pages.next());
        QCOMPARE(pages.rows().front().id, 14901);
        QCOMPARE(pages.rows().back().id, 15000);
        QVERIFY(pages.hasNext());
        QCOMPARE(SQLiteDB::Statement::rowsStepped() - start, quint64(150 * 101));

        pages.reset(wallScenes(7), 100);
        QVERIFY(pages.rows().empty());
        QCOMPARE(pages.knownPages(), 0);
        QVERIFY(!pages.hasNext());
        QVERIFY(!pages.next());
    }

    // Rows that went away under the next page: the reader starts again at the first.
    void vanishedPageStartsAgain()
    {
        QVERIFY(storeSceneRows(m_db->mainPath(), "dp_wall_scene", 7, 1, 6));
        ScenePages pages;
        pages.reset(wallScenes(7), 3);
        QVERIFY(pages.hasNext());
        QCOMPARE(m_db->mainExec("DELETE FROM dp_wall_scene WHERE id > 3"), 0);
        QVERIFY(pages.next());
        QCOMPARE(pages.page(), 0);
        QCOMPARE(names(pages.rows()), QStringList({"Scene 1", "Scene 2", "Scene 3"}));
        QVERIFY(!pages.hasNext());
    }
};

QTEST_GUILESS_MAIN(TestTableSlice)
#include "tst_tableslice.moc"
