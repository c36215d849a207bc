#pragma once

#include "core/uidata.h"
#include "dbtestutil.h"
#include "testenv.h"

// What a live view needs around it: a working folder with the built Resources (the
// no-input picture), fresh database files, and UIData's singleton made there (the
// picture and the thinning limits). Header only: tests that use it link velstro_core.
struct ViewEnv
{
    TestEnv env;
    FreshDb db;

    ViewEnv()
    {
        if (env.isValid())
            UIData::instance();
    }
    bool isValid() const { return env.isValid(); }
};
