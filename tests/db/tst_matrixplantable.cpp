// Matrix plans: creating a plan with its steps, listing plans and steps, starting and
// stopping plans, renaming and deleting them (the checks shared with wall plans).
#include "db/matrixplantable.h"
#include "db/matrixscenetable.h"
#include "dbtestcase.h"
#include "plantablecases.h"

#include <QtTest>

using namespace SQLiteDB;

class TestMatrixPlanTable : public DbTestCase
{
    Q_OBJECT
private:
    PlanTableCases<MatrixPlanTable, MatrixSceneTable> cases() const
    {
        return {m_db.get(),
                {"dp_matrix", "MatrixPlanTable",
                 [] { return addMatrix(1, {"10.0.0.1", "10.0.0.2"}) || addMatrix(2, {"10.0.0.3"}); },
                 // the update's own SQLite code
                 [](int sqliteCode) { return sqliteCode; }}};
    }

private slots:
    void planIsStoredWithItsSteps() { cases().planIsStoredWithItsSteps(); }
    void stepCount_data() { cases().stepCount_data(); }
    void stepCount() { cases().stepCount(); }
    void insertRefusals_data() { cases().insertRefusals_data(); }
    void insertRefusals() { cases().insertRefusals(); }
    void namesAndIdsArePerOwner() { cases().namesAndIdsArePerOwner(); }
    void failedInsertsStoreNothing_data() { cases().failedInsertsStoreNothing_data(); }
    void failedInsertsStoreNothing() { cases().failedInsertsStoreNothing(); }
    void statusIsLeftToTheColumnDefault() { cases().statusIsLeftToTheColumnDefault(); }
    void plansAreListedByNameThenId() { cases().plansAreListedByNameThenId(); }
    void startingAndStoppingWhatIsNotThere() { cases().startingAndStoppingWhatIsNotThere(); }
    void failedStatusUpdates_data() { cases().failedStatusUpdates_data(); }
    void failedStatusUpdates() { cases().failedStatusUpdates(); }
    void whetherAPlanUsesAScene() { cases().whetherAPlanUsesAScene(); }
    void storedRowsCostWhatIsUsed() { cases().storedRowsCostWhatIsUsed(); }
    void readersWithoutTheirTables() { cases().readersWithoutTheirTables(); }
    void renamingAndDeleting() { cases().renamingAndDeleting(); }
    void failedRenameAndDelete() { cases().failedRenameAndDelete(); }
    void noDatabase() { cases().noDatabase(); }
    void writesThatCannotCommitFail_data() { cases().writesThatCannotCommitFail_data(); }
    void writesThatCannotCommitFail() { cases().writesThatCannotCommitFail(); }
};

QTEST_GUILESS_MAIN(TestMatrixPlanTable)
#include "tst_matrixplantable.moc"
