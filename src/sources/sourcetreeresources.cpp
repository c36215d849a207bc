#include "sources/sourcetreeresources.h"

#include <QtGlobal>

// Outside any namespace, as Q_INIT_RESOURCE asks.
void initSourceTreeResources()
{
    Q_INIT_RESOURCE(sourcetree);
}
