#include "pages/pagemanager.h"

#include "core/globaldata.h"
#include "base/helpers.h"
#include "net/devsmantain.h"
#include "pages/pageenv.h"
#include "pages/pagewidget.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUdpSocket>

#include <cstring>

namespace {

// The index can arrive in a project package from another computer: its page names are
// taken only as files inside the language folder.
QString pageFileInFolder(const QDir &folder, const QString &name)
{
    if (name.isEmpty() || QDir::isAbsolutePath(name) || name.contains(QLatin1Char('\\')))
        return QString();
    for (const QChar c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return QString();
    const QStringList parts = name.split(QLatin1Char('/'));
    if (parts.contains(QStringLiteral("..")))
        return QString();
    const QFileInfo info(folder.absoluteFilePath(name));
    if (!info.exists() || !info.isFile())
        return QString();
    const QString root = QFileInfo(folder.absolutePath()).canonicalFilePath();
    if (!info.canonicalFilePath().startsWith(root + QLatin1Char('/')))
        return QString();
    return info.absoluteFilePath();
}

} // namespace

PageManager *PageManager::instance(QObject *parent)
{
    static PageManager *self = new PageManager(parent);
    return self;
}

PageManager::PageManager(QObject *parent)
    : QObject(parent)
{
}

void PageManager::getPageList(QVector<PageFileInfo> &list)
{
    const QString folderPath = PageEnv::languageConfigDir();
    if (folderPath.isEmpty())
        return;
    const QDir folder(folderPath);
    if (!folder.exists())
        return;

    // Only the first index file in name order is read.
    QString indexPath;
    const QFileInfoList files = folder.entryInfoList(QDir::Files, QDir::Name);
    for (const QFileInfo &info : files)
        if (info.suffix() == QLatin1String("projectui")) {
            indexPath = info.absoluteFilePath();
            break;
        }
    if (indexPath.isEmpty())
        return;

    QFile file(indexPath);
    if (!file.open(QIODevice::ReadOnly))
        return;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || doc.isNull() || !doc.isObject())
        return;
    const QJsonValue pageMember = doc.object().value(QStringLiteral("Page"));
    if (!pageMember.isArray())
        return;

    const QJsonArray entries = pageMember.toArray();
    for (const QJsonValue &value : entries) {
        if (!value.isObject())
            continue;
        const QJsonObject entry = value.toObject();
        const QJsonValue name = entry.value(QStringLiteral("File"));
        if (!name.isString())
            continue;
        const QString path = pageFileInFolder(folder, name.toString());
        if (path.isEmpty())
            continue;
        const QByteArray utf8 = path.toUtf8();
        PageFileInfo info;
        // The record holds 1023 bytes; a longer path would name another file.
        if (utf8.size() >= int(sizeof(info.file)))
            continue;
        std::memcpy(info.file, utf8.constData(), size_t(utf8.size()));
        const QJsonValue mainPage = entry.value(QStringLiteral("MainPage"));
        info.mainPage = mainPage.isDouble() && int(mainPage.toDouble()) == 1 ? 1 : 0;
        const QJsonValue placeId = entry.value(QStringLiteral("PlaceId"));
        if (placeId.isDouble())
            info.placeId = int(placeId.toDouble());
        list.append(info);
    }
}

void PageManager::addPage(PageWidget *page)
{
    connect(page, SIGNAL(signalFuncSetting(int,int)), this, SLOT(slotFuncSetting(int,int)));
    connect(page, SIGNAL(signalSwitchPage(QString)), this, SLOT(slotSwitchPage(QString)));
    m_pages.append(page);
}

void PageManager::openPage(int index)
{
    for (int i = 0; i < m_pages.size(); ++i) {
        if (i == index) {
            qDebug().nospace() << "MainWindow::openPage11 " << index;
            m_pages[i]->showMaximized();
        } else {
            m_pages[i]->hide();
        }
    }
}

void PageManager::startDevsMantain()
{
    if (m_pollingStarted)
        return;
    m_pollingStarted = true;
    DevsMantain *poller = DevsMantain::instance();
    poller->loadEncoderList(-1);
    poller->loadNodeList(-1);
    poller->startStatePoll();
    poller->startEncoderPoll();
}

void PageManager::restartDevsMantain()
{
    m_pollingStarted = false;
    DevsMantain *poller = DevsMantain::instance();
    poller->stopStatePoll();
    poller->stopEncoderPoll();
    poller->clearNodeList();
    poller->clearEncoderList();
    startDevsMantain();
}

void PageManager::startGetDataLater()
{
    // The start-up data fetch and node search come with the discovery handlers.
}

void PageManager::slotSwitchPage(QString pageFile)
{
    auto *from = qobject_cast<PageWidget *>(sender());
    if (from)
        from->hide();
    for (PageWidget *page : qAsConst(m_pages))
        if (QFileInfo(page->pageFile()).fileName() == pageFile) {
            page->show();
            return;
        }
    // No page has that file: keep the operator on the page they came from.
    qWarning().noquote().nospace() << "PageManager::slotSwitchPage no page " << pageFile;
    if (from)
        from->show();
}

void PageManager::slotFuncSetting(int type, int arg)
{
    switch (type) {
    case 0: {
        if (PageEnv::sourcesChanged())
            restartDevsMantain();
        if (arg == 1) {
            const bool sources = PageEnv::sourcesChanged();
            const bool walls = PageEnv::wallsChanged();
            for (PageWidget *page : qAsConst(m_pages)) {
                if (sources)
                    page->refresh(1);
                if (walls)
                    page->refresh(0);
            }
            PageEnv::setSourcesChanged(false);
            PageEnv::setWallsChanged(false);
        }
        break;
    }
    case 4:
        sendDisplayPower(true);
        break;
    case 5:
        sendDisplayPower(false);
        break;
    default:
        break;
    }
}

void PageManager::sendDisplayPower(bool on)
{
    std::vector<NodeCmdInfo> rows;
    SQLiteDB::NodeCmdTable().getList(&rows);
    for (const NodeCmdInfo &row : rows) {
        const char *text = on ? row.on_cmd : row.off_cmd;
        const size_t size = on ? sizeof(row.on_cmd) : sizeof(row.off_cmd);
        const QByteArray command(text, int(strnlen(text, size)));
        const QByteArray payload = row.type == 1 ? command : hexStringToByteArray(QString::fromUtf8(command));
        sendUdpData(QString::fromLatin1(row.ip, int(strnlen(row.ip, sizeof(row.ip)))),
                    payload.constData(), payload.size(), kDisplayPowerPort);
    }
}

void PageManager::sendUdpData(const QString &ip, const char *data, int length, quint16 port)
{
    QUdpSocket socket;
    GlobalData::instance()->bindToSelectedNic(&socket);
    socket.writeDatagram(data, length, QHostAddress(ip), port);
}
