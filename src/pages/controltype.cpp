/*
 * Translates the type names used in page files into the numeric ids by which controls are built
 * and registered. The names sit in one constant table that is searched from the front, and the id
 * is read from the matching entry rather than from its position. The two differ in the upper part
 * of the table because one id has no name.
 */
#include "pages/controltype.h"

namespace {

// Built before main runs and never changed afterwards.
const ControlTypeInfo ControlType[kControlTypeCount] = {
    {0, QStringLiteral("Page")},
    {1, QStringLiteral("ImageLabel")},
    {2, QStringLiteral("Label")},
    {3, QStringLiteral("TimeLabel")},
    {4, QStringLiteral("AudioLabel")},
    {5, QStringLiteral("Button")},
    {6, QStringLiteral("HomeButton")},
    {7, QStringLiteral("OpenUrlButton")},
    {8, QStringLiteral("OpenProcessButton")},
    {9, QStringLiteral("CmdButton")},
    {10, QStringLiteral("CmdPressButton")},
    {11, QStringLiteral("CmdProgress")},
    {12, QStringLiteral("MoreCmdButton")},
    {13, QStringLiteral("MatrixButton")},
    {14, QStringLiteral("CleanButton")},
    {15, QStringLiteral("ToTopButton")},
    {16, QStringLiteral("OSDButton")},
    {17, QStringLiteral("BackgroundImageButton")},
    {18, QStringLiteral("SceneSaveButton")},
    {19, QStringLiteral("PlanSaveButton")},
    {20, QStringLiteral("PlanStopButton")},
    {21, QStringLiteral("CallPreLayoutButton")},
    {22, QStringLiteral("PreLayoutModeButton")},
    {23, QStringLiteral("PageButton")},
    {24, QStringLiteral("GridSettingButton")},
    {25, QStringLiteral("AllGridSettingButton")},
    {26, QStringLiteral("MatrixDivBtn")},
    {27, QStringLiteral("MatrixNodeDivBtn")},
    {28, QStringLiteral("Screenbuttongroup")},
    {29, QStringLiteral("VirWall")},
    {30, QStringLiteral("Matrix")},
    {31, QStringLiteral("SceneList")},
    {33, QStringLiteral("SourceTab")},
    {34, QStringLiteral("PreviewFrame")},
    {35, QStringLiteral("SourceGroup")},
    {36, QStringLiteral("SourceList")},
    {37, QStringLiteral("SearchWidget")},
    {38, QStringLiteral("AudioVolumeWidget")},
    {39, QStringLiteral("WallAudioSwitchWidget")},
    {40, QStringLiteral("AudioButton")},
    {41, QStringLiteral("AudioModeButton")},
    {42, QStringLiteral("SourceModeButton")},
    {43, QStringLiteral("WallAudioMuteWidget")},
    {44, QStringLiteral("WinInfoButton")},
    {45, QStringLiteral("WinToBottomButton")},
    {46, QStringLiteral("SourceTurnButton")},
    {47, QStringLiteral("MatrixPageBtn")},
    {48, QStringLiteral("CleanAllMatrixButton")},
    {49, QStringLiteral("AllFullButton")},
    {50, QStringLiteral("PtzButton")},
    {51, QStringLiteral("FilePageTurnButton")},
    {52, QStringLiteral("VideoButton")},
    {53, QStringLiteral("VideoProgress")},
    {54, QStringLiteral("KvmButton")},
    {55, QStringLiteral("CmdStatusButton")},
    {56, QStringLiteral("CmdCommonStatusButton")},
    {57, QStringLiteral("FeatureButton")},
    {58, QStringLiteral("MouseKeyButton")},
    {59, QStringLiteral("VideoWidget")},
};

} // namespace

// The pointer leads to a static array with no end marker, so a caller has to stop after
// kControlTypeCount entries. Do not index it by id: up to 31 position and id agree, but from 33 on
// an entry sits one place lower, so id 55 is found at index 54.
const ControlTypeInfo *controlTypeTable()
{
    return ControlType;
}

// The first match wins. "virwall" gives 29, while " VirWall" with a leading space, or an empty
// name, gives -1. Id 32 can never come back from here, so a page file cannot ask for that type by
// name.
int getControlType(const QString &name)
{
    for (const ControlTypeInfo &entry : ControlType)
        if (name.compare(entry.name, Qt::CaseInsensitive) == 0)
            return entry.id;
    return -1;
}
