/*
 * Sets up the program's shared environment in one object and answers questions about folders,
 * screen scale and network cards from it. The constructor reads the version and name, measures the
 * primary screen and asks the start-up hooks for a notifier and a package receiver; later screen
 * turns update the stored metrics. Two separate mutexes guard the selected address and the card
 * provider, while information boxes from other threads arrive through a queued signal. The
 * database check fills the global path buffers before it readies the files. Copying default data,
 * the style sheet and the fonts are separate steps that callers start themselves.
 */
#include "core/globaldata.h"

#include "base/fontcheck.h"
#include "base/helpers.h"
#include "base/hooks.h"
#include "base/notifier.h"
#include "base/picturecheck.h"
#include "core/prompt.h"
#include "core/uidata.h"
#include "db/dbconnection.h"
#include "db/dbfilecheck.h"

#include <QAbstractSocket>
#include <QApplication>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QScreen>
#include <QTextStream>

#include <cstring>

namespace {

// These paths start at the working folder, whereas initDefaultPorfile builds its source from
// m_appDir. The two meet only when the program runs with its own folder as the working folder.
const char kVersionFile[] = "./Resources/assets/etc/version.txt";
const char kAppSettingsFile[] = "./Resources/assets/etc/conf.ini";
const char kDbFile[] = "./Resources/data/database/Velstro.db";
const char kLogDbFile[] = "./Resources/data/database/Velstro_Log.db";
const char kDataDir[] = "./Resources/data";
const char kImageDir[] = "./Resources/data/assets/img";
const char kPageRoot[] = "./Resources/data/Project/config";
const char kStyleSheet[] = "./Resources/data/assets/qss/silvery.css";
const char kSheetPictureDir[] = "./sheet_pictures";
const char kFontDir[] = "./Resources/assets/font/";

const char kNotifySheet[] =
    "#notify-background {background: black;}"
    "#notify-title{font: bold 14px 黑体;color: #eeeeee;}"
    "#notify-body{font: 12px 黑体;color: #dddddd;}"
    "#notify-close-btn{ border: 0;color: #999999;}"
    "#notify-close-btn:hover{ background: #444444;}";

// Takes an int because m_orientation is stored as one. Qt::PrimaryOrientation, which is 0, is
// neither portrait nor landscape in these two tests.
bool isPortrait(int o)
{
    return o == Qt::PortraitOrientation || o == Qt::InvertedPortraitOrientation;
}

bool isLandscape(int o)
{
    return o == Qt::LandscapeOrientation || o == Qt::InvertedLandscapeOrientation;
}

// Fills an empty path buffer with path when the file exists; an already filled buffer
// is left alone and its file not looked at again.
bool fillDbPath(char (&buffer)[256], const QString &path)
{
    // A filled buffer counts as success, so a path set earlier wins over the path argument.
    if (buffer[0] != '\0')
        return true;
    std::memset(buffer, 0, sizeof buffer);
    if (!QFileInfo::exists(path)) {
        qWarning().noquote() << "dbfile is not exist " + path;
        return false;
    }
    qDebug().noquote() << path;
    // The local 8-bit encoding must match the fromLocal8Bit calls in checkDbFiles that read the
    // buffer back.
    const QByteArray local = path.toLocal8Bit();
    // At most 255 bytes are copied, so the last byte keeps the zero from memset and the text stays
    // terminated.
    std::memcpy(buffer, local.constData(), std::min<size_t>(local.size(), sizeof buffer - 1));
    return true;
}

// The folder's path with links resolved as far as it exists.
QString resolvedPath(const QString &path)
{
    const QFileInfo info(path);
    // canonicalFilePath answers an empty string for a path that does not exist, so only an
    // existing path may use it.
    if (info.exists())
        return info.canonicalFilePath();
    const QString parent = info.absolutePath();
    if (parent == info.absoluteFilePath()) // the root
        return parent;
    // Climbs to the nearest existing ancestor, then adds the missing names back on the way out. If
    // only /home/u exists, /home/u/a/b resolves /home/u first and then gains /a and /b.
    const QString resolvedParent = resolvedPath(parent);
    // A root already ends in a slash; adding a second one would give "//name" and spoil the text
    // comparison in foldersOverlap.
    return resolvedParent.endsWith('/') ? resolvedParent + info.fileName() : resolvedParent + "/" + info.fileName();
}

// True when one folder is the other or lies inside it.
bool foldersOverlap(const QString &a, const QString &b)
{
    const QString ra = resolvedPath(a), rb = resolvedPath(b);
    // The added slash keeps siblings apart: /x/data2 starts with /x/data but not with /x/data/, so
    // the two do not overlap.
    return ra == rb || ra.startsWith(rb + "/") || rb.startsWith(ra + "/");
}

} // namespace

// The first call decides both the parent and the thread the object belongs to; a parent given
// later is ignored. That thread is where queued information boxes are shown, so the first call
// belongs on the GUI thread.
GlobalData *GlobalData::instance(QObject *parent)
{
    static GlobalData *self = new GlobalData(parent);
    return self;
}

// Members are filled in order of need: fallbacks first, then values from files, then the screen,
// then the hooks, which receive this object as their argument.
GlobalData::GlobalData(QObject *parent) : QObject(parent)
{
    m_version = QStringLiteral("v2.0.0.1");
    m_userDir = QDir::homePath() + "/" + "Documents" + "/" + "Tarvox";
    m_appDir = QCoreApplication::applicationDirPath();
    m_tempDir = QDir::tempPath();

    QFile versionFile(QString::fromLatin1(kVersionFile));
    // The built-in version stays only when the file cannot be opened; otherwise the first line
    // replaces it.
    if (versionFile.open(QIODevice::ReadOnly | QIODevice::Text))
        m_version = QTextStream(&versionFile).readLine();
    m_appName = QCoreApplication::applicationName();
    if (QFileInfo::exists(QString::fromLatin1(kAppSettingsFile)))
        m_appName = readStringSetting(QString::fromLatin1(kAppSettingsFile), QStringLiteral("/setting/appname"));

    // Without a screen the header's defaults stay: size 0 x 0, 96 dpi and ratio 1.0.
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        m_dpi = screen->logicalDotsPerInch();
        m_screenWidth = screen->size().width();
        m_screenHeight = screen->size().height();
        m_sizeRatio = sizeRatioFor(m_screenWidth, m_screenHeight, false);
        qDebug().noquote() << QStringLiteral("dpi: %1 size_radio: %2 width: %3 height: %4")
                                  .arg(m_dpi).arg(m_sizeRatio).arg(m_screenWidth).arg(m_screenHeight);
        // Qt 5 reports turns only for orientations in this mask, so onOrientationChanged depends
        // on it being set.
        screen->setOrientationUpdateMask(Qt::PortraitOrientation | Qt::LandscapeOrientation
                                         | Qt::InvertedPortraitOrientation | Qt::InvertedLandscapeOrientation);
        m_orientation = screen->orientation();
        connect(screen, &QScreen::orientationChanged, this, &GlobalData::onOrientationChanged);
    }

    m_notifyManager = AppHooks::createNotifier(this);
    // The hook may return null; notify then logs the message instead of showing it.
    if (m_notifyManager) {
        m_notifyManager->setMaxCount(5);
        m_notifyManager->setPosition(1, 10, 10);
        m_notifyManager->setDisplayTime(5000);
        m_notifyManager->setNotifySize(320, 80);
        m_notifyManager->setStyleSheet(QString::fromUtf8(kNotifySheet), QStringLiteral("black"));
    }

    m_dataServer = AppHooks::startPackageReceiver(this);

    // The queued connection lets showInformation be called from any thread: the slot runs later,
    // in this object's thread, where widgets may be used.
    connect(this, &GlobalData::signalInformation, this, &GlobalData::slotInformation, Qt::QueuedConnection);
}

GlobalData::~GlobalData()
{
    disconnect(this, &GlobalData::signalInformation, this, &GlobalData::slotInformation);
    // Deleted here while this object's members still exist; QObject's own destructor would run
    // only after they are gone. Deleting null does nothing.
    delete m_dataServer;
}

// Returns the smaller of the width and height scales, so a layout drawn for the base size fits
// both ways. For 2560 x 1080 under the landscape rule, 2560 * 1080 exceeds 1080 * 1920, so the
// height decides and the ratio is 1.0; for 1280 x 1024 the width decides, giving about 0.67.
double GlobalData::sizeRatioFor(int width, int height, bool portraitRule)
{
    // Comparing products in 64 bits avoids both rounding and int overflow.
    const qint64 w = width, h = height;
    if (portraitRule)
        return w * 1920 > h * 1080 ? double(height) / 1920 : double(width) / 1080;
    return w * 1080 > h * 1920 ? double(height) / 1080 : double(width) / 1920;
}

// Acts only on a change between portrait and landscape. A half turn, such as portrait to inverted
// portrait, leaves the size, the ratio and the stored orientation as they were.
void GlobalData::onOrientationChanged(Qt::ScreenOrientation orientation)
{
    const int o = orientation;
    if (isPortrait(o)) {
        qDebug() << "竖向模式"; // the screen turned: no fault
        if (!isLandscape(m_orientation))
            return;
    } else if (isLandscape(o)) {
        qDebug() << "横向模式";
        if (!isPortrait(m_orientation))
            return;
    } else {
        return;
    }
    m_orientation = o;
    // The new size comes from swapping the stored values, not from asking the screen. That is why
    // the early returns matter: a swap without a real quarter turn would leave width and height
    // reversed.
    const int width = m_screenHeight;
    const int height = m_screenWidth;
    qDebug().noquote() << QStringLiteral("width %1 height %2").arg(width).arg(height);
    m_screenWidth = width;
    m_screenHeight = height;
    // The shape picks the rule: 1920 x 1080 turned becomes 1080 x 1920, uses the portrait rule and
    // keeps ratio 1.0. A square screen also takes the portrait rule.
    m_sizeRatio = sizeRatioFor(width, height, !(width > height));
}

QString GlobalData::getSelectedLocalIp() const
{
    QMutexLocker lock(&m_ipMutex);
    return m_selectedLocalIp;
}

void GlobalData::setSelectedLocalIp(const QString &ip)
{
    QMutexLocker lock(&m_ipMutex);
    m_selectedLocalIp = ip;
}

void GlobalData::setInterfaceProvider(NetInterfaceProvider provider)
{
    QMutexLocker lock(&m_providerMutex);
    m_interfaceProvider = std::move(provider);
}

QList<NetInterfaceInfo> GlobalData::interfaces() const
{
    // The provider is copied under the lock but called after its release, so a slow card query
    // blocks nobody and a provider that calls setInterfaceProvider cannot deadlock on the
    // non-recursive mutex.
    NetInterfaceProvider provider;
    {
        QMutexLocker lock(&m_providerMutex);
        provider = m_interfaceProvider;
    }
    return provider ? provider() : systemNetInterfaces();
}

bool GlobalData::addressEntryUsable(const NetAddressEntry &entry)
{
    if (entry.broadcast.isNull() || entry.ip.isNull())
        return false;
    if (entry.ip.protocol() != QAbstractSocket::IPv4Protocol)
        return false;
    return entry.ip != QHostAddress(QHostAddress::LocalHost);
}

// Looks the address up among the present cards instead of parsing it, so an address no card
// carries any more, or an empty selection, gives false without touching the socket.
bool GlobalData::bindToLocalIp(QAbstractSocket *socket)
{
    const QString selected = getSelectedLocalIp();
    const auto nics = interfaces();
    for (const NetInterfaceInfo &nic : nics) {
        for (const NetAddressEntry &entry : nic.addresses) {
            if (!addressEntryUsable(entry))
                continue;
            // Port 0 lets the system choose a free port. The first match settles the result, even
            // when bind fails.
            if (entry.ip.toString() == selected)
                return socket->bind(entry.ip, 0, QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint);
        }
    }
    return false;
}

void GlobalData::bindToSelectedNic(QAbstractSocket *socket)
{
    // The bind result is not passed on; a caller that needs it uses bindToLocalIp.
    if (UIData::instance()->getVlanMode() == 1)
        bindToLocalIp(socket);
}

void GlobalData::getLocalIpList(QStringList &list)
{
    const auto nics = interfaces();
    for (const NetInterfaceInfo &nic : nics) {
        // Cards that are down, cannot broadcast or multicast, or are VMware's virtual ones are
        // left out. Neither bindToLocalIp nor getLocalBroadcastList applies this card filter; they
        // test only the address entries.
        const bool usable = nic.isUp && nic.isRunning && nic.canBroadcast && nic.canMulticast && !nic.isLoopBack
                            && !nic.humanName.contains(QLatin1String("VMware"));
        if (!usable)
            continue;
        for (const NetAddressEntry &entry : nic.addresses)
            if (addressEntryUsable(entry))
                list.append(entry.ip.toString());
    }
}

void GlobalData::getLocalBroadcastList(QStringList &list)
{
    const auto nics = interfaces();
    for (const NetInterfaceInfo &nic : nics)
        for (const NetAddressEntry &entry : nic.addresses)
            if (addressEntryUsable(entry) && entry.ip.toString() != QLatin1String("127.0.0.1"))
                list.append(entry.broadcast.toString());
}

QString GlobalData::getDbPath()
{
    return QString::fromLatin1(kDbFile);
}

QString GlobalData::getLogDbPath()
{
    return QString::fromLatin1(kLogDbFile);
}

QString GlobalData::getDataDir()
{
    return QString::fromLatin1(kDataDir);
}

QString GlobalData::getImageDir()
{
    return QString::fromLatin1(kImageDir);
}

QString GlobalData::getLanguageConfigDir()
{
    QString folder;
    switch (UIData::instance()->getLanguage()) {
    case 0: folder = QStringLiteral("zh_cn"); break;
    case 1: folder = QStringLiteral("zh_tw"); break;
    case 3: folder = QStringLiteral("ru"); break;
    // Takes 2 and every unknown number, so the result always names a language folder.
    default: folder = QStringLiteral("en"); break;
    }
    return QString::fromLatin1(kPageRoot) + "/" + folder;
}

QString GlobalData::getConfIniPath() const
{
    // This conf.ini lies in the user folder and is separate from kAppSettingsFile, which supplies
    // the program name.
    return m_userDir + "/" + "conf.ini";
}

QString GlobalData::getMidCtrlJsonPath() const
{
    return m_userDir + "/" + "mid_ctrl.json";
}

int GlobalData::showInformation(const QString &title, const QString &text, int buttons)
{
    // Only queues the request, so the 0 returned below says nothing about which button will be
    // pressed.
    emit signalInformation(title, text, buttons);
    return 0;
}

void GlobalData::slotInformation(QString title, QString text, int buttons)
{
    Prompt::current()->information(title, text, QMessageBox::StandardButtons(buttons), QMessageBox::NoButton,
                                   QMessageBox::NoButton);
}

// Splits each argument into button bits and the Default and Escape flags. Ok|Default with
// Cancel|Escape shows Ok and Cancel, makes Ok the default and Cancel the escape button.
int GlobalData::showMessageBox(const QString &title, const QString &text, int button0, int button1)
{
    const int flags = QMessageBox::FlagMask;
    const auto plain = [flags](int b) { return static_cast<QMessageBox::StandardButton>(b & ~flags); };
    const QMessageBox::StandardButtons buttons(plain(button0) | plain(button1));

    const int b0 = plain(button0), b1 = plain(button1);
    // Clearing the lowest set bit leaves something only when there were two or more. Yes|No is
    // 0x14000, and 0x14000 & 0x13FFF gives 0x10000, so it is a set; a single button or 0 gives 0.
    const bool button0IsSet = (b0 & (b0 - 1)) != 0; // more than one button bit
    QMessageBox::StandardButton defaultButton = plain(button0);
    // An explicit Default flag outranks the set form, and button0 outranks button1 when both carry
    // it.
    if (button0 & QMessageBox::Default)
        defaultButton = plain(button0);
    else if (button1 & QMessageBox::Default)
        defaultButton = plain(button1);
    else if (button0IsSet && b1 != 0)
        defaultButton = plain(button1); // the set-of-buttons form: button1 names the default

    QMessageBox::StandardButton escapeButton = QMessageBox::NoButton;
    if (button0 & QMessageBox::Escape)
        escapeButton = plain(button0);
    else if (button1 & QMessageBox::Escape)
        escapeButton = plain(button1);

    return Prompt::current()->information(title, text, buttons, defaultButton, escapeButton);
}

void GlobalData::notify(const QString &title, const QString &body, int corner, int displayMs)
{
    if (!m_notifyManager) {
        qWarning().noquote() << QStringLiteral("no notifier: %1 %2").arg(title, body);
        return;
    }
    // These calls change the shared notifier, replacing the corner and time the constructor set.
    m_notifyManager->setPosition(corner, 10, 10);
    m_notifyManager->setDisplayTime(displayMs);
    m_notifyManager->notify(title, body, QVariantMap());
}

bool GlobalData::checkDbFiles(bool makeIndexes)
{
    // Each file found is made usable before its first use: a folder or a link planted at
    // its journal's name, or a trigger an older build let in, would otherwise blind it or
    // act on every ordinary write.
    if (!fillDbPath(g_dbFilePath, getDbPath()))
        return false;
    // The path is taken from the buffer, not from getDbPath, so a buffer filled beforehand decides
    // which file is readied. This runs again on each call, also when the buffer was already full.
    SQLiteDB::readyLiveDatabase(QString::fromLocal8Bit(g_dbFilePath), SQLiteDB::DbSchema::Main, makeIndexes);
    // The log file comes second: a missing main file returns earlier and leaves the log buffer
    // untouched.
    if (!fillDbPath(g_logDbFilePath, getLogDbPath()))
        return false;
    SQLiteDB::readyLiveDatabase(QString::fromLocal8Bit(g_logDbFilePath), SQLiteDB::DbSchema::Log, makeIndexes);
    return true;
}

bool GlobalData::initDefaultPorfile()
{
    qDebug().noquote() << "GlobalData::initDefaultPorfile()" << m_appDir;
    const QString source = m_appDir + "/" + "Resources/data";
    const QString target = m_userDir + "/" + "Resources/data";
    qDebug().noquote() << "LoginDlg::slotInitDefaultDataConfig(): " + source << QDir::homePath() << m_userDir;
    // The source is tested before anything is removed, so a missing source leaves the user's
    // present data in place.
    if (!QDir(source).exists())
        return false;
    // Where the program runs from the user folder, removing the target would remove the
    // very tree that is to be copied.
    if (foldersOverlap(source, target)) {
        qWarning().noquote() << "default data is the user copy itself: " + target;
        return false;
    }
    // Removing the old tree first keeps files that the source no longer has from surviving beside
    // the new ones.
    if (QDir(target).exists())
        removeDirRecursively(target);
    copyDirRecursively(source, target, true);
    return true;
}

// Copies depth first, making each target folder before its contents. A folder that cannot be made
// ends the whole copy with false, while a failed file is only logged; true therefore does not
// prove that every file arrived.
bool GlobalData::copyDirRecursively(const QString &fromDir, const QString &toDir, bool overwrite)
{
    const QDir source(fromDir);
    QDir target(toDir);
    if (!generateDirectorys(target.absolutePath())) {
        qDebug().noquote() << "generateDirectorys mkdir fail " + target.absolutePath();
        return false;
    }
    // QDir's default filter leaves hidden entries out, so they are not copied.
    const QFileInfoList entries = source.entryInfoList();
    for (const QFileInfo &fileInfo : entries) {
        // Following "." would recurse into the same folder without end, and ".." would climb out
        // of the source tree.
        if (fileInfo.fileName() == QLatin1String(".") || fileInfo.fileName() == QLatin1String(".."))
            continue;
        if (fileInfo.isDir()) {
            if (!copyDirRecursively(fileInfo.filePath(), target.filePath(fileInfo.fileName()), overwrite))
                return false;
            continue;
        }
        const QString targetFile = target.filePath(fileInfo.fileName());
        if (overwrite && target.exists(fileInfo.fileName()))
            target.remove(fileInfo.fileName());
        const bool copied = copyFile(fileInfo.filePath(), targetFile);
        // One line a file: a copy made is an ordinary event, one that failed a warning.
        (copied ? qDebug() : qWarning()).noquote().nospace()
            << (copied ? "copy file sucess " : "copy file fail ") << fileInfo.filePath() << " fileInfo: "
            << fileInfo.fileName() << " targetDir: " << targetFile;
    }
    return true;
}

void GlobalData::loadStyleSheet()
{
    const QString path = QString::fromLatin1(kStyleSheet);
    qDebug().noquote() << "qsspathname: " + path;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qDebug().noquote() << "Open failed " + path;
        return;
    }
    qDebug().noquote() << "Open success " + path;
    QByteArray bytes = file.readAll();
    // The text ends at the first zero byte, as a C string would; anything after it is ignored.
    const int zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    // The sheet's pictures are shown from checked copies in one folder of the run folder,
    // which no package writes; each start empties it, so copies a stop left never add up.
    const QString pictures = QDir(QString::fromLatin1(kSheetPictureDir)).absolutePath();
    // The folder must be emptied, made again and be a real folder. The link test is separate
    // because isDir follows links. If any step fails, a null folder name is passed on instead.
    const bool ready = (!QFileInfo::exists(pictures) || clearDirectory(pictures)) && QDir().mkpath(pictures)
                       && QFileInfo(pictures).isDir() && !QFileInfo(pictures).isSymLink();
    // What Qt holds for every widget a rule styles is bounded by the screen, in device
    // pixels; without one, by a common full-HD screen.
    QSize screen(1920, 1080);
    // size() is in device-independent pixels: 1280 x 720 at a ratio of 1.5 becomes 1920 x 1080.
    if (const QScreen *primary = QGuiApplication::primaryScreen())
        screen = primary->size() * primary->devicePixelRatio();
    const QString sheet = checkedStyleSheet(QString::fromLatin1(bytes), ready ? pictures : QString(), screen);
    // A null answer leaves the application's current style sheet in place.
    if (sheet.isNull())
        return;
    // The cast gives null when the application object is not a QApplication, which alone can hold
    // a style sheet.
    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance()))
        app->setStyleSheet(sheet);
}

void GlobalData::loadFonts()
{
    QFont font;
    font.setPointSize(getDefaultFontSize());
    qDebug() << "default fontsize pt" << getDefaultFontSize();
    const QString dir = QString::fromLatin1(kFontDir);
    const QStringList families = checkedFontFamilies(dir + "arial.ttf");
    // Without a family from arial.ttf the font keeps Qt's default family, and the substitution at
    // the end is then registered for that one.
    if (!families.isEmpty())
        font.setFamily(families.first());
    QApplication::setFont(font);
    const QStringList hei = checkedFontFamilies(dir + "msyh.ttf");
    // The returned family names are not needed here; only the msyh.ttf result is used for the
    // fallback.
    for (const char *name : {"simkai.ttf", "stfansong.ttf", "stxingka.ttf"})
        checkedFontFamilies(dir + QLatin1String(name));
    // Chinese text in the default font falls back to one font that holds Simplified and
    // Traditional characters alike; left to the system, a Simplified-only font comes
    // first and the glyphs it lacks come from another, so one word mixes two fonts.
    if (!hei.isEmpty())
        QFont::insertSubstitution(font.family(), hei.first());
}
