#pragma once

#include "db/sceneinfo.h"
#include "db/tableslice.h"
#include "scenes/editoroverlay.h"

#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QToolButton;

// The scene editor pop-up of one wall (type 1) or matrix (any other type): lists the
// stored scenes, saves the live layout as a new numbered scene, deletes checked scenes
// that no plan uses and asks the view to push every scene to the nodes. The list reads and
// builds kSlice scenes at a time, with a "more" row for the next slice.
class NewSceneFrame : public EditorOverlay
{
    Q_OBJECT
public:
    static constexpr int kSlice = 100;

    explicit NewSceneFrame(QWidget *parent = nullptr);

    // The wall or matrix whose scenes the editor manages; reloads its scene table from its
    // first slice.
    void setWall(int wallType, int wallID);

    QLineEdit *numberEdit() const { return m_numberEdit; }
    QLineEdit *nameEdit() const { return m_nameEdit; }
    QTableWidget *table() const { return m_table; }
    QPushButton *saveButton() const { return m_saveBtn; }
    QPushButton *applyButton() const { return m_applyBtn; }
    QPushButton *deleteButton() const { return m_deleteBtn; }
    QToolButton *closeButton() const { return m_closeBtn; }
    bool selectAll() const { return m_selectAll; }
    // The scenes the list built.
    const std::vector<SceneInfo> &scenes() const { return m_scenes; }
    // The list's scenes are being read (it shows what it showed until they come).
    bool reading() const { return m_reading; }
    // The list and the proposed number and name are those of the wall or matrix set: until
    // its rows come the editor says it waits, and neither saves from empty fields nor
    // deletes or reads more of another wall's list.
    bool showsItsWall() const { return m_shownType == m_wallType && m_shownId == m_wallId; }

signals:
    void updateWallScene();
    void signalSaveWallScene(int wallType, int wallID, int sceneID);
    void signalDeleteWallScene(int wallType, int wallID, int sceneID);
    void signalApplyWallScene(int wallType, int wallID, int sceneID);
    // Declared for the page's wiring; nothing emits it.
    void signalCallWallScene(int wallType, int wallID, int sceneID);

public slots:
    void onSubmitClicked();
    void onCellChanged(int row, int column);
    void onDeleteBtnClicked();
    void onApplyBtnClicked();
    void onTextInput(const QString &text);
    void onTableWidgetHeadClicked(int col);
    // A click on the list: its "more" row builds the next slice.
    void onItemClicked(int row);

protected:
    void submit() override { onSubmitClicked(); }
    void resizeEvent(QResizeEvent *event) override;

private:
    // What the list shows: a slice of scenes (one more than it holds, to know whether
    // more follow) and, for the first, the number proposed next. Read afresh on any thread
    // (the database thread may run a read again).
    struct ListRows
    {
        std::vector<SceneInfo> scenes;
        std::vector<SQLiteDB::SliceKey> keys;
        int next = 0;
    };
    static void readList(int wallType, int wallId, const SQLiteDB::SliceKey &after, bool first, ListRows &out);
    void loadScenes();
    // Shows the rows read for the wall set; propose: the number and name proposed for the
    // next scene replace what the fields hold.
    void showList(ListRows rows, bool propose = true);
    // True, after telling the operator, while the rows of the wall set are still to come.
    bool refusedWhileReading();
    void loadSlice();
    void addSlice(std::vector<SceneInfo> scenes, const std::vector<SQLiteDB::SliceKey> &keys);
    int checkInput() const;
    void showCheckMessage(int code);
    void connectRename();
    void disconnectRename();
    // The name of one scene of the list as text.
    QString storedName(int row) const;

    QLabel *m_numberLabel = nullptr;
    QLabel *m_nameLabel = nullptr;
    QToolButton *m_closeBtn = nullptr;
    QLineEdit *m_numberEdit = nullptr;
    QLineEdit *m_nameEdit = nullptr;
    QCheckBox *m_audioBox = nullptr;
    QLabel *m_listLabel = nullptr;
    QTableWidget *m_table = nullptr;
    QPushButton *m_saveBtn = nullptr;
    QPushButton *m_applyBtn = nullptr;
    QPushButton *m_deleteBtn = nullptr;
    int m_wallId = 0;
    int m_wallType = 0;
    // The wall or matrix whose rows the list and the fields show (-1: none yet).
    int m_shownId = -1;
    int m_shownType = -1;
    bool m_selectAll = false;
    std::vector<SceneInfo> m_scenes;
    SQLiteDB::SliceKey m_after;
    // Counts the list's reads: only the newest one's rows are shown.
    quint64 m_listSerial = 0;
    bool m_reading = false;
    bool m_sliceReading = false;
};
