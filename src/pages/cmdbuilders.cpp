#include "pages/cmdbuilders.h"
#include "pages/controlbuilders.h"

#include "base/helpers.h"
#include "net/thirddatamanager.h"
#include "pages/cmdbuttons.h"
#include "pages/controltype.h"
#include "pages/pagewidget.h"

namespace {

using ControlBuilders::registerControl;

CommonKeys commonKeys(const PageWidget &page, const QJsonObject &element)
{
    CommonKeys keys = PageWidget::startingKeys();
    page.readCommonKeys(element, &keys);
    return keys;
}

// The background and then the text of a styled button, from the common keys.
void applyButtonStyle(MyQButton *button, const CommonKeys &keys)
{
    button->setBkStyle(keys.normalBkColor, keys.pressBkColor, keys.normalImagePath, keys.pressImagePath, 0);
    button->setTextStyle(keys.text, keys.fontsize, keys.bold, keys.normalColor, keys.pressColor);
}

// "self_locking", and "m_group_id" only for a button that does not lock by itself.
struct Locking
{
    int selfLocking = 0;
    int group = 0;
};

Locking readLocking(const QJsonObject &element)
{
    Locking locking;
    jsonGetInt(element, QStringLiteral("self_locking"), &locking.selfLocking);
    if (locking.selfLocking == 0)
        jsonGetInt(element, QStringLiteral("m_group_id"), &locking.group);
    return locking;
}

QString readString(const QJsonObject &element, const char *key)
{
    QString value;
    jsonGetString(element, QString::fromLatin1(key), &value);
    return value;
}

int readInt(const QJsonObject &element, const char *key)
{
    int value = 0;
    jsonGetInt(element, QString::fromLatin1(key), &value);
    return value;
}

// "off_text" and the two command lists, which every control here carries.
struct CmdKeys
{
    QString offText;
    QVector<CmdMessage> onList;
    QVector<CmdMessage> offList;
};

CmdKeys readCmdKeys(const QJsonObject &element)
{
    CmdKeys keys;
    keys.offText = readString(element, "off_text");
    PageFileReader::readCmdLists(element, &keys.onList, &keys.offList);
    return keys;
}

// Geometry, show, the click to the page's slot, and the record.
void placeButton(PageWidget &page, MyQButton *button, const CommonKeys &keys, const char *slot, int type)
{
    button->setGeometry(keys.x, keys.y, keys.w, keys.h);
    button->show();
    QObject::connect(button, SIGNAL(clicked()), &page, slot);
    registerControl(page, button, type, keys.name);
}

} // namespace

namespace CmdBuilders {

void buildCmdButton(PageWidget &page, const QJsonObject &element)
{
    const CommonKeys keys = commonKeys(page, element);
    const Locking locking = readLocking(element);
    const CmdKeys cmd = readCmdKeys(element);

    auto *button = new CmdButton(&page);
    button->setPressText(cmd.offText);
    button->setOnCmdList(cmd.onList);
    button->setOffCmdList(cmd.offList);
    button->setObjectName(keys.name);
    // A button either locks by itself or belongs to a selection group, never both.
    if (locking.selfLocking > 0)
        button->setSelfLocking(locking.selfLocking);
    else
        button->setGroupId(locking.group);
    applyButtonStyle(button, keys);
    // The text style reset the pressed text: the pressed and selected looks show "off_text".
    button->setPressText(cmd.offText);
    placeButton(page, button, keys, SLOT(slotCmdButtonSelect()), CtCmdButton);
}

void buildMatrixButton(PageWidget &page, const QJsonObject &element)
{
    const CommonKeys keys = commonKeys(page, element);
    // "self_locking" only decides whether the group is read; the button never locks.
    const Locking locking = readLocking(element);
    const CmdKeys cmd = readCmdKeys(element);
    const int matrixId = readInt(element, "matrix_id");
    const int role = readInt(element, "matrix_button_type");
    const QString index = readString(element, "matrix_index");

    auto *button = new MatrixButton(&page);
    button->setObjectName(keys.name);
    button->matrixId = matrixId;
    button->setRole(role);
    button->indexText = index;
    // The text style below sets the pressed text again: a matrix button shows "text"
    // in every look, as its selection is what the operator reads.
    button->setPressText(cmd.offText);
    button->setCmdTemplates(cmd.onList);
    button->setOffCmdList(cmd.offList);
    button->setGroupId(locking.group);
    applyButtonStyle(button, keys);
    placeButton(page, button, keys, SLOT(slotMatrixButtonClick()), CtMatrixButton);
}

void buildCmdStatusButton(PageWidget &page, const QJsonObject &element)
{
    const CommonKeys keys = commonKeys(page, element);
    const CmdKeys cmd = readCmdKeys(element);
    const QString bgOn = readString(element, "bgOnColor");
    const QString bgOff = readString(element, "bgOffColor");
    const QString sliderOn = readString(element, "sliderOnColor");
    const QString sliderOff = readString(element, "sliderOffColor");
    const QString textOn = readString(element, "textOnColor");
    const QString textOff = readString(element, "textOffColor");

    auto *button = new CmdStatusButton(&page);
    button->setObjectName(keys.name);
    button->setOnCmdList(cmd.onList);
    button->setOffCmdList(cmd.offList);
    button->setOnText(keys.text);
    button->setOffText(cmd.offText);
    // Takes both texts as they are: an element without "text" shows no on text.
    button->setSwitchStyle(bgOn, bgOff, sliderOn, sliderOff, textOn, textOff, keys.text, cmd.offText);
    button->setGeometry(keys.x, keys.y, keys.w, keys.h);
    button->show();
    // The stored state, set without sending anything; the store is made on first use.
    button->slotOnGetSwitchData(ThirdDataManager::instance()->getInt(button->objectName()));
    QObject::connect(button, SIGNAL(statusChanged(bool)), &page, SLOT(slotOnCmdStatusButtonChanged(bool)));
    registerControl(page, button, CtCmdStatusButton, keys.name);
}

} // namespace CmdBuilders
