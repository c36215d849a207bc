#pragma once

#include <QSize>
#include <QString>

#include <functional>

// What the pages read and write of the environment and settings objects, in one place.
namespace PageEnv {

// The language folder of the page index ("./Resources/data/Project/config/<lang>").
QString languageConfigDir();
// The primary screen's size as the environment object keeps it.
QSize screenSize();
// Every page resize reports the page's new size to the environment object.
void storePageSize(int width, int height);
// Starting value of every element's "fontsize".
int defaultFontSize();
// The stream a new window starts with (0 main, 1 sub).
int sourceMode();
// The operator whose walls, matrices and sources the pages list.
int currentUserId();

// Set by the settings pages when walls or decoders, or sources, changed.
bool wallsChanged();
void setWallsChanged(bool changed);
bool sourcesChanged();
void setSourcesChanged(bool changed);

// True when the primary screen stands in portrait or inverted portrait. Tests replace
// the probe: the offscreen platform cannot rotate.
bool isPortrait();
void setPortraitProbe(std::function<bool()> probe);

} // namespace PageEnv
