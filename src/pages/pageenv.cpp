/*
 * Gives the pages plain functions in front of the GlobalData and UIData singletons. Nearly all of
 * them forward directly and keep nothing here; the portrait check is the exception, asking an
 * installed probe first and the primary screen otherwise.
 */
#include "pages/pageenv.h"

#include "core/globaldata.h"
#include "core/uidata.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

std::function<bool()> &portraitProbe()
{
    // A function-local static is built on first use, and returning it by reference lets the setter
    // and isPortrait() share one probe.
    static std::function<bool()> probe;
    return probe;
}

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
    return UIData::instance()->getSourceMode();
}

int currentUserId()
{
    return UIData::instance()->getCurrentUserId();
}

bool wallsChanged()
{
    return UIData::instance()->getWallsChanged();
}

void setWallsChanged(bool changed)
{
    UIData::instance()->setWallsChanged(changed);
}

bool sourcesChanged()
{
    return UIData::instance()->getSourcesChanged();
}

void setSourcesChanged(bool changed)
{
    UIData::instance()->setSourcesChanged(changed);
}

bool isPortrait()
{
    // An empty std::function tests false, so installing an empty probe brings the screen query
    // back.
    if (portraitProbe())
        return portraitProbe()();
    const QScreen *screen = QGuiApplication::primaryScreen();
    // Without a primary screen the page counts as landscape.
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
