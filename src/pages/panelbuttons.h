#pragma once

#include "db/gridsettingdata.h"
#include "widgets/myqbutton.h"
#include "widgets/mystatusbutton.h"
#include "widgets/myswitchbutton.h"

#include <QRect>
#include <QString>
#include <QVector>

// The small button classes that panel pages place. Each keeps the values its page
// element gives it; what a click does is the page's business. The builders write the
// public members directly.

// Back to the home page; the page does nothing with it.
class HomeButton : public MyQButton
{
    Q_OBJECT
public:
    explicit HomeButton(QWidget *parent = nullptr);
    ~HomeButton() override;

    int funcType = 0;

signals:
    // Nothing listens to it; the page acts on clicked().
    void signalBackHome();

public slots:
    void onClicked();
};

class OpenUrlButton : public MyQButton
{
    Q_OBJECT
public:
    explicit OpenUrlButton(QWidget *parent = nullptr);

    // The page opens the configured web address, not these.
    QVector<QString> urls;
};

class OpenProcessButton : public MyQButton
{
    Q_OBJECT
public:
    explicit OpenProcessButton(QWidget *parent = nullptr);

    // Command lines, each a program and its arguments.
    QVector<QString> processes;
};

class CleanButton : public MyQButton
{
    Q_OBJECT
public:
    explicit CleanButton(QWidget *parent = nullptr);
    ~CleanButton() override;

signals:
    // Nothing listens to it; the page acts on clicked().
    void CloseAllWindow();

public slots:
    void onClicked();
};

class ToTopButton : public MyQButton
{
    Q_OBJECT
public:
    explicit ToTopButton(QWidget *parent = nullptr);

    // 1 raises the selected window, 0 lowers it.
    int toTop = 0;
};

class OSDButton : public MyQButton
{
    Q_OBJECT
public:
    explicit OSDButton(QWidget *parent = nullptr);
};

class BackgroundImageButton : public MyQButton
{
    Q_OBJECT
public:
    explicit BackgroundImageButton(QWidget *parent = nullptr);
};

class SceneSaveButton : public MyQButton
{
    Q_OBJECT
public:
    explicit SceneSaveButton(QWidget *parent = nullptr);
    ~SceneSaveButton() override;

public slots:
    void onClicked();
};

class PlanSaveButton : public MyQButton
{
    Q_OBJECT
public:
    explicit PlanSaveButton(QWidget *parent = nullptr);
    ~PlanSaveButton() override;

public slots:
    void onClicked();
};

class PlanStopButton : public MyQButton
{
    Q_OBJECT
public:
    explicit PlanStopButton(QWidget *parent = nullptr);
    ~PlanStopButton() override;

public slots:
    void onClicked();
};

class CallPreLayoutButton : public MyQButton
{
    Q_OBJECT
public:
    explicit CallPreLayoutButton(QWidget *parent = nullptr);

public slots:
    // Shown while a wall is current, hidden on a matrix.
    void onWallChange(int wallType, int wallId);
};

class PreLayoutModeButton : public MyQButton
{
    Q_OBJECT
public:
    explicit PreLayoutModeButton(QWidget *parent = nullptr);

    int mode = 0;

public slots:
    void onGetModeData(int mode);
    void onModeChange(int group, int mode);
    // Shown while a wall is current, hidden on a matrix.
    void onWallChange(int wallType, int wallId);
};

class PageButton : public MyQButton
{
    Q_OBJECT
public:
    explicit PageButton(QWidget *parent = nullptr);
    ~PageButton() override;

    // The page file to switch to, with its ".json" extension.
    QString targetPage;

signals:
    // Never emitted; the page switches on clicked().
    void signalChangePage(QString pageFile);

public slots:
    void onClicked();
};

class GridSettingButton : public MyQButton
{
    Q_OBJECT
public:
    explicit GridSettingButton(QWidget *parent = nullptr);
    ~GridSettingButton() override;

    // The split mode and its cell rectangles; the marks stay empty.
    void setGridData(const GridSettingData &data, const QVector<QRect> &rects);

    GridSettingData gridSettingData {};
    QVector<QRect> vecRect;
    QVector<MarkInfo> vecMark;

signals:
    void signalGridModeSetting(GridSettingData gridSettingData, QVector<QRect> &vecRect,
                               QVector<MarkInfo> &vecMark);

public slots:
    void onClicked();
    void onWallChange(int wallType, int wallId);
};

class AllGridSettingButton : public MyQButton
{
    Q_OBJECT
public:
    explicit AllGridSettingButton(QWidget *parent = nullptr);
};

// Splits the current matrix into row x col; shown only while a matrix is current.
class ShowNumButton : public MyQButton
{
    Q_OBJECT
public:
    explicit ShowNumButton(QWidget *parent = nullptr);
    ~ShowNumButton() override;

    int row = 0;
    int col = 0;

signals:
    void signalSetMartix(int row, int col);

public slots:
    void onClicked();
    void onWallChange(int wallType, int wallId);
};

// Switches every source tab of the page to one of its panels.
class PageTurnWidgetButton : public MyQButton
{
    Q_OBJECT
public:
    explicit PageTurnWidgetButton(QWidget *parent = nullptr);
    ~PageTurnWidgetButton() override;

    int index = 0;

signals:
    void signalPageTurn(int index);

public slots:
    void onClicked();
};

class DirectionButton : public MyQButton
{
    Q_OBJECT
public:
    explicit DirectionButton(QWidget *parent = nullptr);
    ~DirectionButton() override;

    int direction = 0;

signals:
    void signalSetDirection(int direction);

public slots:
    void onClicked();
};

// Pages the current matrix; shown only while a matrix is current.
class MatrixPageButton : public DirectionButton
{
    Q_OBJECT
public:
    explicit MatrixPageButton(QWidget *parent = nullptr);

public slots:
    void onWallChange(int wallType, int wallId);
};

class CleanAllMatrixButton : public MyQButton
{
    Q_OBJECT
public:
    explicit CleanAllMatrixButton(QWidget *parent = nullptr);
    ~CleanAllMatrixButton() override;

signals:
    // Nothing listens to it; the page acts on clicked().
    void CloseAllWindow();

public slots:
    void onClicked();
};

class AllFullButton : public MyQButton
{
    Q_OBJECT
public:
    explicit AllFullButton(QWidget *parent = nullptr);
    ~AllFullButton() override;

signals:
    // Nothing listens to it; the page acts on clicked().
    void signalOpenFullScreen();

public slots:
    void onClicked();
};

// Moves or adjusts a camera while held: the page sends the control on press and a stop
// on release.
class PtzButton : public MyQButton
{
    Q_OBJECT
public:
    explicit PtzButton(QWidget *parent = nullptr);

    int control = 0;
    int preset = 1;
    int speed = 1;
    // 0: the camera of the wall's selected window; otherwise the current source.
    int classification = 0;
};

class FilePageTurnButton : public MyQButton
{
    Q_OBJECT
public:
    explicit FilePageTurnButton(QWidget *parent = nullptr);

    int turnDirection = 0;
};

class VideoButton : public MyStatusButton
{
    Q_OBJECT
public:
    explicit VideoButton(QWidget *parent = nullptr);

public slots:
    // Any non-zero value is on.
    void slotOnSwitchData(int value);
};

class KvmButton : public MyQButton
{
    Q_OBJECT
public:
    explicit KvmButton(QWidget *parent = nullptr);
    ~KvmButton() override;

    // 0: the source of the wall's selected window; otherwise the current source.
    int classification = 0;

public slots:
    void onClicked();
};

class FeatureButton : public MyQButton
{
    Q_OBJECT
public:
    explicit FeatureButton(QWidget *parent = nullptr);

    int featureType = 0;
    int featureIntValue = 0;
    QString featureStringValue;
};

class WallAudioSwitchButton : public MySwitchButton
{
    Q_OBJECT
public:
    explicit WallAudioSwitchButton(QWidget *parent = nullptr);

public slots:
    // Any non-zero value is on.
    void slotOnGetAudioSwitchData(int value);
};

class WallAudioButton : public MyStatusButton
{
    Q_OBJECT
public:
    explicit WallAudioButton(QWidget *parent = nullptr);

public slots:
    // Any non-zero value is on.
    void slotOnGetAudioSwitchData(int value);
};

class WallAudioModeButton : public MyQButton
{
    Q_OBJECT
public:
    explicit WallAudioModeButton(QWidget *parent = nullptr);

    int audioMode = 0;

public slots:
    void onGetAudioModeData(int audio_mode);
};

class SourceModeButton : public MyQButton
{
    Q_OBJECT
public:
    explicit SourceModeButton(QWidget *parent = nullptr);

    int sourceMode = 0;

public slots:
    void onGetSourceModeData(int mode);
    void onSourceModeChange(int group, int mode);
};

class WallAudioMuteButton : public MyStatusButton
{
    Q_OBJECT
public:
    explicit WallAudioMuteButton(QWidget *parent = nullptr);

public slots:
    // 0 (not muted) shows status 1, the sound-on look; anything else status 0.
    void slotOnGetAudioMuteData(int value);
};
