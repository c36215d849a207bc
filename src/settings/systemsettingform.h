#pragma once

#include "db/sysconfigtable.h"
#include "db/viewread.h"

#include <QWidget>

#include <vector>

class ProgressDialog;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTextEdit;
class SetNodeWallDataThread;

// The software page of the settings pop-up: the version, the system-wide settings of the
// "sys_setting" and "config" groups, and the data actions: push the local database to
// the management node, fetch its database, replay every wall and matrix to its nodes,
// and restore the software to empty data. Long actions run the busy indicator modally;
// their results arrive queued and close it. GUI thread only.
class SystemSettingForm : public QWidget
{
    Q_OBJECT
public:
    explicit SystemSettingForm(QWidget *parent = nullptr);
    ~SystemSettingForm() override;

    // Reads the "sys_setting" rows (the defaults for missing ones) into the controls, on
    // the database thread; the controls keep what they show until then.
    void loadSettings();
    // The read of loadSettings is on its way ("保存" waits for it).
    bool reading() const { return m_read.reading(); }
    // true: runs the busy indicator modally in the middle of the form (returns when it is
    // closed); false: closes it.
    void setLoadingStatus(bool show);
    ProgressDialog *busyIndicator() const { return m_busy; }
    SetNodeWallDataThread *replayThread() const { return m_replay; }

    // The management IP list the save accepts: IPv4 addresses separated by ",", no
    // spaces, no leading zeros, the first number 1 to 255. The empty text is not a list.
    static bool isManagerIpList(const QString &text);

signals:
    void signalDataChange();

public slots:
    void onSaveClicked();
    void onRestoreData();
    void onSaveData();
    void onUploadData();
    void onSetData();
    void onSetDataFinish();
    void onSendFileFinish(bool ok);
    void onRecvFileFinish(int code);

protected:
    void showEvent(QShowEvent *event) override;

private:
    enum class Waiting { None, Push, Fetch, Replay };

    void buildForm();
    void showSettings(const std::vector<SysConfigInfo> &rows);
    void addRow(const QString &label, QWidget *control, bool shown);
    // The one IPv4 address of the management IP text, or empty after telling why not.
    QString singleManagerIp();
    bool ask(const QString &question);
    void inform(const QString &text);

    QGroupBox *m_group = nullptr;
    QGridLayout *m_grid = nullptr;
    int m_rows = 0;
    QLabel *nameLabel = nullptr;
    QLabel *versionLabel = nullptr;
    QLineEdit *webAddress = nullptr;
    QSpinBox *fontsizeSpinBox = nullptr;
    QSpinBox *spinBox_3 = nullptr;
    QSpinBox *spinBox_2 = nullptr;
    QSpinBox *spinBox = nullptr;
    QCheckBox *sourceCheckBox = nullptr;
    QCheckBox *windowCheckBox = nullptr;
    QCheckBox *sceneCheckBox = nullptr;
    QComboBox *comboBox_3 = nullptr;
    QRadioButton *searchModeButton = nullptr;
    QRadioButton *searchModeButton_3 = nullptr;
    QRadioButton *searchModeButton_2 = nullptr;
    QRadioButton *sceneCallModeButton = nullptr;
    QRadioButton *sceneCallModeButton_2 = nullptr;
    QRadioButton *wallNodeGridButton = nullptr;
    QRadioButton *wallNodeGridButton_2 = nullptr;
    QTextEdit *textEdit = nullptr;
    QPushButton *setDataButton = nullptr;
    QPushButton *getDataButton = nullptr;
    QPushButton *allSetButton = nullptr;
    QPushButton *pushButton_2 = nullptr;
    QPushButton *pushButton = nullptr;

    SetNodeWallDataThread *m_replay = nullptr;
    ProgressDialog *m_busy = nullptr;
    // The transfer this form started and waits for: results of transfers started
    // elsewhere (the start-up fetch, an accepted data update) are not this form's to report.
    Waiting m_waiting = Waiting::None;
    ViewRead m_read{this};
};

// The work of restore data, shared by the software page and the node maintenance menu
// (each asks and reports itself): stops every plan, empties the main database but the
// remembered account, empties the operation log and puts the settings in memory back to
// their defaults.
void clearSoftwareData();
