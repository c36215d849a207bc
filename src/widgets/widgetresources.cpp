#include "widgets/widgetresources.h"

#include <QtGlobal>

// Outside any namespace, as Q_INIT_RESOURCE asks.
void initWidgetResources()
{
    Q_INIT_RESOURCE(widgets);
}
