#pragma once

#include "db/sceneinfo.h"
#include "db/tableslice.h"
#include "scenes/editoroverlay.h"

#include <QMetaType>
#include <QString>
#include <QWidget>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;
class QToolButton;

// What the check cell of a scene row or of a step row carries: the scene's id and name
// (scene table) or the scene's id and the step's dwell (step table).
struct NewPlanCheckBoxUserData
{
    QString name;
    int time = 0;
    int sceneId = 0;
};
Q_DECLARE_METATYPE(NewPlanCheckBoxUserData)

// The start/stop button of one plan row: "停止" while the plan runs, "启动" while not.
class PollOpsWidget : public QWidget
{
    Q_OBJECT
public:
    explicit PollOpsWidget(QWidget *parent = nullptr);

    // Sets the state and the button's text; emits nothing.
    void setState(int running);
    int state() const { return m_state; }
    void setPlanId(int planId) { m_planId = planId; }
    int planId() const { return m_planId; }
    QPushButton *button() const { return m_button; }

signals:
    void signalSetupPlan(int planID, int status);

public slots:
    void onClicked();

private:
    int m_planId = -1;
    int m_state = 0;
    QPushButton *m_button = nullptr;
};

// The plan editor pop-up of one wall (type 1) or matrix (any other type): builds plans
// from the wall's scenes, lists the stored plans, shows their steps, starts, stops and
// deletes them. The scene choice and the plan list read and build kSlice rows at a time,
// with a "more" row for the next slice.
class NewPlanFrame : public EditorOverlay
{
    Q_OBJECT
public:
    // Dwell limits: added steps take at least kMinDwell; edited ones kMinDwell to kMaxDwell.
    static constexpr int kMinDwell = 10;
    static constexpr int kMaxDwell = 60;
    static constexpr int kMaxPlans = 10000;
    static constexpr int kSlice = 100;

    explicit NewPlanFrame(QWidget *parent = nullptr);

    // The wall or matrix whose plans the editor manages; reloads its tables from their
    // first slices.
    void setWall(int wallType, int wallID);

    QTableWidget *scenesTable() const { return m_scenesTable; }
    QTableWidget *selScensTable() const { return m_selScensTable; }
    QTableWidget *pollTable() const { return m_pollTable; }
    QTableWidget *pollScensTable() const { return m_pollScensTable; }
    QLineEdit *numberEdit() const { return m_numberEdit; }
    QLineEdit *nameEdit() const { return m_nameEdit; }
    QLineEdit *dwellEdit() const { return m_dwellEdit; }
    QPushButton *addButton() const { return m_addBtn; }
    QPushButton *removeButton() const { return m_removeBtn; }
    QPushButton *saveButton() const { return m_saveBtn; }
    QPushButton *applyButton() const { return m_applyBtn; }
    QPushButton *deleteButton() const { return m_deleteBtn; }
    QToolButton *closeButton() const { return m_closeBtn; }
    PollOpsWidget *opsAt(int row) const;
    // The plans the list built.
    const std::vector<PlanInfo> &plans() const { return m_plans; }

signals:
    void updateWallPlan();
    void signalApplyWallPlan(int wallType, int wallID, int planID);

public slots:
    void onSubmitClicked();
    void onDeleteBtnClicked();
    void onApplyBtnClicked();
    void onTextInput(QString text);
    void onTableWidgetHeadClicked1(int col);
    void onSelectSceneTableWidgetHeadClicked1(int col);
    void addScene();
    void deleteScene();
    void addPlanScene(int scene_id, int time, QString name);
    void onItemCellChange(QTableWidgetItem *item);
    void onPlanItemClicked(QTableWidgetItem *item);
    void onSetupPlan(int plan_id, int status);
    // A click on the scene choice: its "more" row builds the next slice.
    void onSceneItemClicked(QTableWidgetItem *item);

protected:
    void submit() override { onSubmitClicked(); }

private:
    void loadSceneSlice();
    void loadPlanSlice();
    void fillPollTable();
    void showInfo(const QString &text);
    int getPlanScens(int planId, std::vector<PlanSceneInfo> &out);
    int planNumberAt(int row) const;

    int m_wallId = 0;
    int m_wallType = 0;
    bool m_sceneSelectAll = false;
    bool m_stepSelectAll = false;
    std::vector<PlanInfo> m_plans;
    SQLiteDB::SliceKey m_sceneAfter;
    SQLiteDB::SliceKey m_planAfter;
    bool m_plansMore = false;

    QToolButton *m_closeBtn = nullptr;
    QTableWidget *m_scenesTable = nullptr;
    QPushButton *m_addBtn = nullptr;
    QPushButton *m_removeBtn = nullptr;
    QTableWidget *m_selScensTable = nullptr;
    QLineEdit *m_numberEdit = nullptr;
    QLineEdit *m_nameEdit = nullptr;
    QLineEdit *m_dwellEdit = nullptr;
    QPushButton *m_saveBtn = nullptr;
    QTableWidget *m_pollTable = nullptr;
    QTableWidget *m_pollScensTable = nullptr;
    QPushButton *m_applyBtn = nullptr;
    QPushButton *m_deleteBtn = nullptr;
};
