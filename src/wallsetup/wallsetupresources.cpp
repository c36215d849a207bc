#include "wallsetup/wallsetupresources.h"

#include <QtGlobal>

// Outside any namespace, as Q_INIT_RESOURCE asks.
void initWallSetupResources()
{
    Q_INIT_RESOURCE(wallsetup);
}
