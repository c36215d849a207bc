#pragma once

#include <QString>

// The control type names a page file may use, with the fixed ids under which pages
// register and find their controls. Pages find controls by id, never by name.
struct ControlTypeInfo
{
    int id;
    QString name;
};

// Ids that page code refers to by number.
enum ControlTypeId {
    CtPage = 0,
    CtMatrix = 30,
    CtScreenButtonGroup = 28,
    CtVirWall = 29,
    CtSceneList = 31,
    CtSceneListContainer = 32,
    CtSourceTab = 33,
    CtPreviewFrame = 34,
    CtSourceGroup = 35,
    CtSearchWidget = 37,
    // User-command and matrix command buttons.
    CtCmdButton = 9,
    CtMatrixButton = 13,
    CtCmdStatusButton = 55,
};

constexpr int kControlTypeCount = 59;

// The 59 entries in id order (id 32 has no name and no entry).
const ControlTypeInfo *controlTypeTable();

// The id of name (compared case-insensitively, untrimmed), or -1.
int getControlType(const QString &name);
