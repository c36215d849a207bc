#pragma once

#include <QFrame>
#include <QString>
#include <QWidget>

class MaskWidget;
class MoreSettingForm;
class OutputWidget;
class QComboBox;
class QPushButton;
class QTabWidget;
class QToolButton;
class RXWidget;
class SettingLayout;
class SystemSettingForm;
class TXWidget;
class VersionWidget;

// The choice of the local network card in the corner of the settings tabs: one item per
// IPv4 address of a usable card. The choice holds for the whole process (selectedNicIp)
// and is what the node sockets bind to; it is never stored.
class NetWorkDevSelWidget : public QWidget
{
    Q_OBJECT
public:
    explicit NetWorkDevSelWidget(SettingLayout *parent);

    QComboBox *comboBox() const { return m_combo; }

signals:
    // Nothing connects to these two.
    void signalCurrentIndexChanged();
    void signalBtnClicked();

public slots:
    void onCurrentIndexChanged(int index);

private:
    void fillAdapterList();

    QPushButton *m_button = nullptr;
    QComboBox *m_combo = nullptr;
};

// The settings window's frame: the wall list, the decoder and encoder lists, node
// maintenance and software management as tabs, the card choice in the tab bar's corner
// and the exit button above them. A page shows it over its whole size; ConfigDlg holds
// it as a dialog.
class SettingLayout : public QFrame
{
    Q_OBJECT
public:
    explicit SettingLayout(QWidget *parent = nullptr);

    QTabWidget *tabs() const { return m_tabs; }
    QToolButton *exitButton() const { return m_exit; }
    NetWorkDevSelWidget *nicSelector() const { return m_nicSelector; }
    MaskWidget *mask() const { return m_mask; }
    OutputWidget *wallList() const { return m_wallList; }
    RXWidget *decoderList() const { return m_decoderList; }
    TXWidget *encoderList() const { return m_encoderList; }
    MoreSettingForm *maintenance() const { return m_maintenance; }
    VersionWidget *software() const { return m_software; }
    SystemSettingForm *systemSettings() const;

signals:
    // The operator leaves the settings.
    void signalExit();
    // Relayed to the lists' own rename slots; nothing emits them yet.
    void signalRenameWall(int, int, QString);
    void signalRenameRX(QString, QString);
    void signalRenameTX(QString, QString);

public slots:
    void onCanelClicked();
    // The maintenance tab always comes back showing its menu; the software tab reloads
    // the version tables whose nodes changed.
    void onCurrentIndexChange(int index);
    // 0 hides the mask, anything else lays it over the whole frame.
    void onMaskChange(int status);
    // Each asks for the new name; an empty one is refused with a message.
    void onWallRename(int wallId, int unused, QString name);
    void onRxRename(QString ip, QString name);
    void onTxRename(QString id, QString name);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void askNewName(const QString &oldName);

    QTabWidget *m_tabs = nullptr;
    QToolButton *m_exit = nullptr;
    NetWorkDevSelWidget *m_nicSelector = nullptr;
    MaskWidget *m_mask = nullptr;
    OutputWidget *m_wallList = nullptr;
    RXWidget *m_decoderList = nullptr;
    TXWidget *m_encoderList = nullptr;
    MoreSettingForm *m_maintenance = nullptr;
    VersionWidget *m_software = nullptr;
};
