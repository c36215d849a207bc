#include "app/uidata.h"

UIData *UIData::instance()
{
    static UIData *self = new UIData;
    return self;
}

UIData::UIData() = default;
