#include "pages/pageenv.h"

#include "app/uidata.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

std::function<bool()> &portraitProbe()
{
    static std::function<bool()> probe;
    return probe;
}

// Kept here until the settings object carries the two change flags.
bool g_wallsChanged = false;
bool g_sourcesChanged = false;
QSize g_pageSize;

} // namespace

namespace PageEnv {

QString languageConfigDir()
{
    QString folder;
    switch (UIData::instance()->getLanguage()) {
    case 0:
        folder = QStringLiteral("zh_cn");
        break;
    case 1:
        folder = QStringLiteral("zh_tw");
        break;
    case 3:
        folder = QStringLiteral("ru");
        break;
    default:
        folder = QStringLiteral("en");
    }
    return QStringLiteral("./Resources/data/Project/config/") + folder;
}

QSize screenSize()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->size() : QSize();
}

void storePageSize(int width, int height)
{
    g_pageSize = QSize(width, height);
}

int defaultFontSize()
{
    return 14;
}

int sourceMode()
{
    return 0;
}

bool wallsChanged()
{
    return g_wallsChanged;
}

void setWallsChanged(bool changed)
{
    g_wallsChanged = changed;
}

bool sourcesChanged()
{
    return g_sourcesChanged;
}

void setSourcesChanged(bool changed)
{
    g_sourcesChanged = changed;
}

bool isPortrait()
{
    if (portraitProbe())
        return portraitProbe()();
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return false;
    const Qt::ScreenOrientation o = screen->orientation();
    return o == Qt::PortraitOrientation || o == Qt::InvertedPortraitOrientation;
}

void setPortraitProbe(std::function<bool()> probe)
{
    portraitProbe() = std::move(probe);
}

} // namespace PageEnv
