#pragma once

#include "db/viewread.h"

#include <QColor>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QVBoxLayout;

// The node maintenance menu of the settings pop-up: a short list of maintenance actions;
// a click opens the action's sub-page over the list, and the sub-page's back button
// returns to the list. GUI thread only.
class MoreSettingForm : public QWidget
{
    Q_OBJECT
public:
    // The menu's ids (the list item's Qt::UserRole data).
    enum MenuId { PowerCommands = 0, SerialPort = 1, Logo = 2, OsdIcon = 3, Reboot = 4, FactoryReset = 5, Restore = 6 };

    explicit MoreSettingForm(QWidget *parent = nullptr);

    QListWidget *menuList() const { return m_list; }
    // The open sub-page of a kind (ids 0 to 5), or null.
    QWidget *subPage(int id) const;
    // Deletes every open sub-page (deferred), so the list shows again.
    void closeSubPages();

public slots:
    void onItemClicked(QListWidgetItem *item);
    void onSetCmdData();
    void onSetRS232Data();
    void onSetLogoData();
    void onSetOSDData();
    void onRebootNode();
    void onResetNodeData();
    void onRestoreData();
    void onFormExit();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void openPage(int id);
    QWidget *createPage(int id);

    QListWidget *m_list = nullptr;
    int m_width = 621;
    int m_height = 429;
    // One slot per page kind, in the order of the ids 0 to 5.
    QPointer<QWidget> m_pages[6];
};

// The frame every maintenance sub-page shares: the header with "返回" and the title,
// the page colour and, for pages with a node check list, the list box with "全选" and
// "取消" beside the box of the page's own controls. Subclasses pass their texts
// translated under their own class name.
class NodeSubPage : public QWidget
{
    Q_OBJECT
public:
    struct Texts
    {
        QString title;
        QString back;
        QString caption; // empty: no check list
        QString all;
        QString none;
    };
    NodeSubPage(MoreSettingForm *parent, const Texts &texts);

    QListWidget *checkList() const { return m_checkList; }
    // The IPs of the checked rows, in list order, empty ones left out.
    QStringList checkedIps() const;
    // Adds one unchecked row; with listedIps, an IP already in it is skipped and a new one
    // is added to it.
    void addNodeRow(const QString &name, const QString &ip, QSet<QString> *listedIps = nullptr);
    // One row per decoder in list order; the device list follows them with one row per
    // encoder channel source in table order, each IP once. Each table gives at most
    // SQLiteDB::kMaxNodeRows rows, as the decoder and encoder lists show. Read on the
    // database thread after the writes queued before; the rows come when it is read (the
    // database banner says meanwhile that the file keeps the operator waiting).
    void fillDecoders();
    void fillDevices();
    // The rows are on their way from the database thread.
    bool listReading() const { return m_read.reading(); }

signals:
    void signalExit();
    void signalSubmit();

public slots:
    void onBack();
    virtual void onSubmit() {}
    void onAllSelect();
    void onNoSelect();

protected:
    void paintEvent(QPaintEvent *event) override;
    // The right box's layout, between its two spacers.
    QVBoxLayout *controls() const { return m_controls; }
    // The colour the page fills itself with.
    QColor background() const { return m_background; }

private:
    void fillNodes(bool withEncoders);

    QColor m_background;
    ViewRead m_read{this};
    QListWidget *m_checkList = nullptr;
    QVBoxLayout *m_controls = nullptr;
};

class MySwitchButton;

// Switches the information icon of the checked decoders on or off.
class NodeOSDForm : public NodeSubPage
{
    Q_OBJECT
public:
    explicit NodeOSDForm(MoreSettingForm *parent);
    MySwitchButton *switchButton() const { return m_switch; }

public slots:
    void onShowOSD(bool bFlag);

private:
    MySwitchButton *m_switch = nullptr;
};

// The reboot and factory reset pages: "应用" sends one command to each checked IP.
class NodeCommandPage : public NodeSubPage
{
    Q_OBJECT
public:
    NodeCommandPage(MoreSettingForm *parent, const Texts &texts, const QString &hint, const QString &apply,
                    bool flatApply, const char *command);

public slots:
    void onSubmit() override;

private:
    const char *m_command;
};

class NodeRebootForm : public NodeCommandPage
{
    Q_OBJECT
public:
    explicit NodeRebootForm(MoreSettingForm *parent);
};

class NodeResetForm : public NodeCommandPage
{
    Q_OBJECT
public:
    explicit NodeResetForm(MoreSettingForm *parent);
};
