#include "pages/pagemanager.h"

#include "app/globaldata.h"
#include "pages/pagewidget.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstring>

PageManager *PageManager::instance(QObject *parent)
{
    static PageManager *self = new PageManager(parent);
    return self;
}

PageManager::PageManager(QObject *parent) : QObject(parent) {}

void PageManager::getPageList(QVector<PageFileInfo> &list)
{
    const QString folder = GlobalData::getLanguageConfigDir();
    const QDir dir(folder);
    if (folder.isEmpty() || !dir.exists())
        return;
    // One index per language folder: the first in name order.
    QString indexPath;
    const QFileInfoList files = dir.entryInfoList(QDir::Files, QDir::Name);
    for (const QFileInfo &fi : files) {
        if (fi.suffix() == QLatin1String("projectui")) {
            indexPath = fi.filePath();
            break;
        }
    }
    if (indexPath.isEmpty())
        return;
    QFile file(indexPath);
    if (!file.open(QIODevice::ReadOnly))
        return;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return;
    const QJsonValue pages = doc.object().value(QStringLiteral("Page"));
    if (!pages.isArray())
        return;
    for (const QJsonValue &value : pages.toArray()) {
        if (!value.isObject())
            continue;
        const QJsonObject entry = value.toObject();
        const QJsonValue name = entry.value(QStringLiteral("File"));
        if (!name.isString())
            continue;
        const QFileInfo pageFile(dir, name.toString());
        if (!pageFile.isFile())
            continue;
        const QByteArray path = pageFile.absoluteFilePath().toUtf8();
        if (path.size() >= int(sizeof(PageFileInfo::file)))
            continue; // would not fit the record: skipped rather than cut to another name
        PageFileInfo info;
        std::memcpy(info.file, path.constData(), path.size());
        const QJsonValue mainPage = entry.value(QStringLiteral("MainPage"));
        info.mainPage = (mainPage.isDouble() && mainPage.toInt() == 1) ? 1 : 0;
        const QJsonValue placeId = entry.value(QStringLiteral("PlaceId"));
        if (placeId.isDouble())
            info.placeId = placeId.toInt();
        list.append(info);
    }
}

void PageManager::addPage(PageWidget *page)
{
    connect(page, &PageWidget::signalFuncSetting, this, &PageManager::slotFuncSetting);
    connect(page, &PageWidget::signalSwitchPage, this, &PageManager::slotSwitchPage);
    m_pages.append(page);
}

void PageManager::openPage(int index)
{
    for (int i = 0; i < m_pages.size(); ++i) {
        if (i == index) {
            qDebug() << "MainWindow::openPage11 " << index;
            m_pages.at(i)->showMaximized();
        } else {
            m_pages.at(i)->hide();
        }
    }
}

void PageManager::startDevsMantain()
{
    // Node polling joins here once the poller exists; the flag already makes it once-only.
    if (m_devsMantainStarted)
        return;
    m_devsMantainStarted = true;
}

void PageManager::startGetDataLater()
{
    // The start-up data fetch joins here with the synchronisation and discovery.
}

void PageManager::slotSwitchPage(QString pagefile)
{
    Q_UNUSED(pagefile)
}

void PageManager::slotFuncSetting(int type, int arg)
{
    Q_UNUSED(type)
    Q_UNUSED(arg)
}
