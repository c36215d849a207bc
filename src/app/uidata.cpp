#include "app/uidata.h"

#include <QLocale>

UIData *UIData::instance()
{
    static UIData *self = new UIData;
    return self;
}

// Chinese: 1 for the Traditional script, else 0; Russian 3; anything else English, 2.
static int languageFromLocale(const QLocale &locale)
{
    if (locale.language() == QLocale::Chinese)
        return locale.script() == QLocale::TraditionalChineseScript ? 1 : 0;
    return locale.language() == QLocale::Russian ? 3 : 2;
}

UIData::UIData() : m_language(languageFromLocale(QLocale::system())) {}
