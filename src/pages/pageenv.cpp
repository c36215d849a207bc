#include "pages/pageenv.h"

#include "app/globaldata.h"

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

} // namespace

namespace PageEnv {

QString languageConfigDir()
{
    return GlobalData::getLanguageConfigDir();
}

QSize screenSize()
{
    const GlobalData *env = GlobalData::instance();
    return QSize(env->screenWidth(), env->screenHeight());
}

void storePageSize(int width, int height)
{
    GlobalData::instance()->setPageWidth(width);
    GlobalData::instance()->setPageHeight(height);
}

int defaultFontSize()
{
    return GlobalData::instance()->getDefaultFontSize();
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
