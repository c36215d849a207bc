// Wall plans: creating a plan with its steps, listing plans and steps, starting and
// stopping plans, renaming and deleting them (the checks shared with matrix plans).
#include "db/wallplantable.h"
#include "db/wallscenetable.h"
#include "dbtestcase.h"
#include "plantablecases.h"

#include <QtTest>

using namespace SQLiteDB;

class TestWallPlanTable : public DbTestCase
{
    Q_OBJECT
private:
    PlanTableCases<WallPlanTable, WallSceneTable> cases() const
    {
        return {m_db.get(),
                {"dp_wall", "WallPlanTable", [] { return addWall(1) || addWall(2); },
                 // 3 whatever the update's own code was
                 [](int) { return 3; }}};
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

QTEST_GUILESS_MAIN(TestWallPlanTable)
#include "tst_wallplantable.moc"
