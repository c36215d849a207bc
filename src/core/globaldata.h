#pragma once

#include "core/netinterfaces.h"

#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>

class QAbstractSocket;
class QWidget;
class Notifier;

// The process-wide environment object: version and name, folders, the primary
// screen's metrics, the network card chosen for node traffic, message boxes and
// notifications, the database file check and the default look. Lives on the GUI
// thread; only showInformation and the card operations are meant for other threads.
class GlobalData : public QObject
{
    Q_OBJECT
public:
    // Creates the object on the first call (the application object must exist).
    static GlobalData *instance(QObject *parent = nullptr);
    ~GlobalData() override;

    QString version() const { return m_version; }
    QString appName() const { return m_appName; }
    QString userDir() const { return m_userDir; }
    QString appDir() const { return m_appDir; }
    QString tempDir() const { return m_tempDir; }
    int screenWidth() const { return m_screenWidth; }
    int screenHeight() const { return m_screenHeight; }
    double dpi() const { return m_dpi; }
    double sizeRatio() const { return m_sizeRatio; }
    double defaultFontSize() const { return m_defaultFontSize; }
    int getDefaultFontSize() const { return static_cast<int>(m_defaultFontSize); }
    int orientation() const { return m_orientation; }
    // The toast notifier made by the start-up hook; null when none is registered.
    Notifier *notifyManager() const { return m_notifyManager; }
    // The project-package receiver made by the start-up hook; null when none runs.
    QObject *dataServer() const { return m_dataServer; }

    // Size of the most recently resized page window.
    int pageWidth() const { return m_pageWidth; }
    int pageHeight() const { return m_pageHeight; }
    void setPageWidth(int width) { m_pageWidth = width; }
    void setPageHeight(int height) { m_pageHeight = height; }
    // The settings window while it is open, else null.
    QWidget *settingsWindow() const { return m_settingsWindow; }
    void setSettingsWindow(QWidget *window) { m_settingsWindow = window; }

    // The selected card's dotted IPv4 address. Written on the GUI thread, read by
    // workers that bind their sockets, hence the lock.
    QString getSelectedLocalIp() const;
    void setSelectedLocalIp(const QString &ip);

    // Binds socket to the selected card when vlan_mode is 1; otherwise leaves it alone.
    void bindToSelectedNic(QAbstractSocket *socket);
    // The same without the vlan_mode condition; false when no card carries the address.
    bool bindToLocalIp(QAbstractSocket *socket);
    // Appends the IPv4 address of every usable card.
    void getLocalIpList(QStringList &list);
    // Appends the broadcast address of every IPv4 address entry (duplicates kept).
    void getLocalBroadcastList(QStringList &list);

    // Tests replace the host's card list; an empty provider restores the real one.
    void setInterfaceProvider(NetInterfaceProvider provider);
    QList<NetInterfaceInfo> interfaces() const;
    // The address entry filter shared by binding, both lists and the discovery walks:
    // IPv4 with a broadcast address, not null and not 127.0.0.1.
    static bool addressEntryUsable(const NetAddressEntry &entry);

    // Fixed resource paths, relative to the working folder.
    static QString getDbPath();
    static QString getLogDbPath();
    static QString getDataDir();
    static QString getImageDir();
    static QString getResourcePath(const QString &path) { return path; }
    // The page-file folder of UIData's language.
    static QString getLanguageConfigDir();
    QString getConfIniPath() const;
    QString getMidCtrlJsonPath() const;

    // Posts an information box to the GUI thread's event loop; any thread, returns at
    // once (always 0).
    int showInformation(const QString &title, const QString &text, int buttons);
    // Shows an information box at once and returns the button pressed. Each argument is
    // a button (or, for button0, a set of buttons) that may carry QMessageBox::Default or
    // QMessageBox::Escape; without a Default flag the default is button1 when button0 is
    // a set, else button0. GUI thread only.
    int showMessageBox(const QString &title, const QString &text, int button0, int button1 = 0);
    // Sets the notification corner (margins 10, 10) and display time, then queues one.
    void notify(const QString &title, const QString &body, int corner, int displayMs);

    // Fills g_dbFilePath and g_logDbFilePath when still empty, and readies each file found
    // for use (SQLiteDB::readyLiveDatabase, the client's indexes made unless told not to);
    // false when a file is missing.
    bool checkDbFiles(bool makeIndexes = true);
    // Replaces <user folder>/Resources/data with a copy of <program folder>/Resources/data.
    bool initDefaultPorfile();
    bool copyDirRecursively(const QString &fromDir, const QString &toDir, bool overwrite);
    // Applies the style sheet file as checkedStyleSheet answers for it, its picture copies
    // in the run folder's sheet_pictures, which each call empties first.
    void loadStyleSheet();
    void loadFonts();

    // The scale of the user interface against 1920 x 1080 for a width x height screen;
    // the portrait rule measures against 1080 x 1920.
    static double sizeRatioFor(int width, int height, bool portraitRule);

    // Tests point the program folder at a temporary one.
    void setAppDir(const QString &dir) { m_appDir = dir; }

signals:
    void signalInformation(QString title, QString text, int buttons);

public slots:
    void slotInformation(QString title, QString text, int buttons);
    void onOrientationChanged(Qt::ScreenOrientation orientation);

private:
    explicit GlobalData(QObject *parent);

    QString m_version;
    QString m_appName;
    QString m_userDir;
    QString m_appDir;
    QString m_tempDir;
    QString m_selectedLocalIp;
    int m_screenWidth = 0;
    int m_screenHeight = 0;
    double m_dpi = 96;
    double m_sizeRatio = 1.0;
    double m_defaultFontSize = 14;
    int m_orientation = 0;
    int m_pageWidth = 0;
    int m_pageHeight = 0;
    Notifier *m_notifyManager = nullptr;
    QObject *m_dataServer = nullptr;
    QWidget *m_settingsWindow = nullptr;

    mutable QMutex m_ipMutex;
    mutable QMutex m_providerMutex;
    NetInterfaceProvider m_interfaceProvider;
};
