/*
 * Turns elements of a page file into the panel's buttons, labels and audio controls. enter() puts
 * one builder per type id into the table; a builder called for an element reads its keys through
 * the page, creates the widget as a child of the page, styles and places it, connects it and,
 * last, registers it under its type id and name. Simple buttons get their builder from a template
 * such as clickButton or oneValueButton, and the rest have a function of their own. Builders keep
 * no state between calls: commands go from the control to the page's slots or signals, and state
 * comes back through the page's signals.
 */
#include "pages/panelbuilders.h"
#include "pages/controlbuilders.h"

#include "base/helpers.h"
#include "pages/pagewidget.h"
#include "pages/panelbuttons.h"
#include "widgets/audiovolume.h"
#include "widgets/imglabel.h"
#include "widgets/myaudiolabel.h"
#include "widgets/myqlabel.h"

#include <QDebug>
#include <QLabel>

namespace {

using ControlBuilders::registerControl;

// Type ids of the controls built here.
enum : int {
    // Each number has two uses: it selects the entry filled in enter(), and it is the type stored
    // in the control's record, by which pages find the control. Both uses must keep the same
    // number. The gaps are ids for which enter() sets nothing.
    kImageLabel = 1,
    kLabel = 2,
    kAudioLabel = 4,
    kHomeButton = 6,
    kOpenUrlButton = 7,
    kOpenProcessButton = 8,
    kCleanButton = 14,
    kToTopButton = 15,
    kOsdButton = 16,
    kBackgroundImageButton = 17,
    kSceneSaveButton = 18,
    kPlanSaveButton = 19,
    kPlanStopButton = 20,
    kCallPreLayoutButton = 21,
    kPreLayoutModeButton = 22,
    kPageButton = 23,
    kGridSettingButton = 24,
    kAllGridSettingButton = 25,
    kMatrixDivBtn = 26,
    kAudioVolumeWidget = 38,
    kWallAudioSwitchWidget = 39,
    kAudioButton = 40,
    kAudioModeButton = 41,
    kSourceModeButton = 42,
    kWallAudioMuteWidget = 43,
    kSourceTurnButton = 46,
    kMatrixPageBtn = 47,
    kCleanAllMatrixButton = 48,
    kAllFullButton = 49,
    kPtzButton = 50,
    kFilePageTurnButton = 51,
    kVideoButton = 52,
    kKvmButton = 54,
    kFeatureButton = 57,
};

// Starts from the page class's starting values and lets the reader write over them, so a field the
// reader leaves alone keeps its starting value. The reader's return code is not looked at:
// building goes on with whatever was read.
CommonKeys readKeys(const PageWidget &page, const QJsonObject &element)
{
    CommonKeys keys = PageWidget::startingKeys();
    page.readCommonKeys(element, &keys);
    return keys;
}

// The start value is what the caller gets whenever jsonGetInt leaves the variable untouched. Most
// callers take the default of 0; the camera button passes 1 for its preset and speed.
int intKey(const QJsonObject &element, const char *key, int start = 0)
{
    int value = start;
    jsonGetInt(element, QString::fromLatin1(key), &value);
    return value;
}

// Without a value written by the reader the result is an empty string, which callers such as
// oneEntryButton and buildPageButton test for before they use it.
QString stringKey(const QJsonObject &element, const char *key)
{
    QString value;
    jsonGetString(element, QString::fromLatin1(key), &value);
    return value;
}

// The keys are used as they stand, with no scaling here: x, y, w and h have to be page coordinates
// by the time they arrive.
void place(QWidget *widget, const CommonKeys &keys)
{
    widget->setGeometry(keys.x, keys.y, keys.w, keys.h);
}

// How a styled button is finished: its object name, where its vertical text goes, and
// whether the builder shows it.
enum ButtonLook : int {
    // The values from 1 up are separate bits and can be combined: kVertical | kNoShow is 1 + 8 =
    // 9, which sets the direction after the text style and leaves out show(). kHorizontal is the
    // absence of bits, so with it setDirection is never called and a direction in the element has
    // no effect.
    kHorizontal = 0,
    kVertical = 1,       // direction applied after the text style
    kVerticalFirst = 2,  // direction applied between background and text style
    kKeepName = 4,       // object name not set: the class keeps its own
    kNoShow = 8,         // not shown by the builder; it appears with the page
};

// Name, background and text style (and the direction where the type takes it),
// geometry and show, in the order every styled button follows.
void finishButton(MyQButton *button, const CommonKeys &keys, int look, const char *fixedName = nullptr)
{
    // A fixed name wins over both the element's name and kKeepName. It changes the object name
    // only; the builders still register the control under the element's own name.
    if (fixedName)
        button->setObjectName(QString::fromLatin1(fixedName));
    else if (!(look & kKeepName))
        button->setObjectName(keys.name);
    button->setBkStyle(keys.normalBkColor, keys.pressBkColor, keys.normalImagePath, keys.pressImagePath, 0);
    // The two direction bits differ only in whether setDirection runs before or after
    // setTextStyle. Of the builders here only the source mode button asks for the early place,
    // with kVerticalFirst | kKeepName = 6.
    if (look & kVerticalFirst)
        button->setDirection(keys.direction);
    button->setTextStyle(keys.text, keys.fontsize, keys.bold, keys.normalColor, keys.pressColor);
    if (look & kVertical)
        button->setDirection(keys.direction);
    place(button, keys);
    // A child created on a page that is already visible stays hidden until it is shown itself,
    // hence the explicit call. A kNoShow button skips it and relies on being built before the page
    // is shown.
    if (!(look & kNoShow))
        button->show();
}

// clicked() to a page slot; queued ones run the slot after the click has returned.
void connectClick(PageWidget &page, QObject *button, const char *slot, bool queued)
{
    // Page and button live in the same thread, so the automatic connection is a direct call that
    // runs inside the click. Slots are named by strings here, so a misspelt one still compiles and
    // shows up only as a failed connect at run time.
    QObject::connect(button, SIGNAL(clicked()), &page, slot, queued ? Qt::QueuedConnection : Qt::AutoConnection);
}

// The buttons whose whole wiring is one click to a page slot.
template<typename T>
ControlBuilder::Build clickButton(int type, const char *slot, bool queued, int look = kHorizontal,
                                  const char *fixedName = nullptr)
{
    // The lambda outlives this call and copies only the pointers slot and fixedName, not their
    // text. Pass string literals or SLOT() results, never the data of a temporary string. The
    // lambda runs once per element, so each element gets its own widget.
    return [type, slot, queued, look, fixedName](PageWidget &page, const QJsonObject &element) {
        const CommonKeys keys = readKeys(page, element);
        auto *button = new T(&page);
        finishButton(button, keys, look, fixedName);
        connectClick(page, button, slot, queued);
        // The type given here must be the id of the table entry that holds this builder; enter()
        // therefore writes the same id twice in each of these calls.
        registerControl(page, button, type, keys.name);
    };
}

void buildHomeButton(PageWidget &page, const QJsonObject &element)
{
    // Like oneEntryButton, but with a number: funcType is set before the styling and is 0 when the
    // element gives none. The object name is the same for each home button, so two of them on a
    // page can be told apart only by their records.
    const CommonKeys keys = readKeys(page, element);
    const int funcType = intKey(element, "func_type");
    auto *button = new HomeButton(&page);
    button->funcType = funcType;
    finishButton(button, keys, kHorizontal, "homebutton");
    connectClick(page, button, SLOT(slotOnHomeButtonClick()), true);
    registerControl(page, button, kHomeButton, keys.name);
}

// The address and program buttons: the key's text, when not empty, becomes the one
// entry of the button's list.
template<typename T>
ControlBuilder::Build oneEntryButton(int type, const char *key, QVector<QString> T::*list, const char *fixedName,
                                     const char *slot)
{
    // T is deduced from the member pointer, so the list must be declared in the button class
    // itself. For a list inherited from a base class the compiler would deduce the base, and this
    // builder would create that instead of the button.
    return [type, key, list, fixedName, slot](PageWidget &page, const QJsonObject &element) {
        const CommonKeys keys = readKeys(page, element);
        const QString entry = stringKey(element, key);
        auto *button = new T(&page);
        // With an empty text the list stays as the constructor left it. Assigning without the test
        // would give a list with one empty entry, which code that only checks for an empty list
        // would take for a real one.
        if (!entry.isEmpty())
            button->*list = {entry};
        finishButton(button, keys, kHorizontal, fixedName);
        connectClick(page, button, slot, true);
        registerControl(page, button, type, keys.name);
    };
}

// The buttons that carry one number of their element, set once the button is styled
// and placed, and send their click to a page slot.
template<typename T>
ControlBuilder::Build oneValueButton(int type, const char *key, int T::*member, const char *slot, bool queued,
                                     int look = kHorizontal)
{
    // As in oneEntryButton, the button class is deduced from the member pointer, and key and slot
    // have to be literals because only their addresses are kept.
    return [type, key, member, slot, queued, look](PageWidget &page, const QJsonObject &element) {
        const CommonKeys keys = readKeys(page, element);
        const int value = intKey(element, key);
        auto *button = new T(&page);
        finishButton(button, keys, look);
        // The member is written before the click is connected, so the page's slot cannot run while
        // the button still has its constructor's value. An element without the key gives 0.
        button->*member = value;
        connectClick(page, button, slot, queued);
        registerControl(page, button, type, keys.name);
    };
}

// The selector buttons: a selection group and the value that selects them, both set
// after the geometry; the page reports the current value back to every one of them.
template<typename T>
T *buildSelector(PageWidget &page, const QJsonObject &element, const CommonKeys &keys, int look,
                 const char *valueKey, int T::*member)
{
    // Does not connect or register anything: the caller must wire the click and the page's report
    // to the returned button and then register it. The group comes from "m_group_id" for each kind
    // of selector, while the key of the value differs per kind.
    const int group = intKey(element, "m_group_id");
    const int value = intKey(element, valueKey);
    auto *button = new T(&page);
    finishButton(button, keys, look);
    button->setGroupId(group);
    button->*member = value;
    return button;
}

void buildPreLayoutModeButton(PageWidget &page, const QJsonObject &element)
{
    const CommonKeys keys = readKeys(page, element);
    // Sets the object name from the element, unlike the audio mode and source mode selectors,
    // which pass kKeepName.
    auto *button = buildSelector(page, element, keys, kVertical, "mode", &PreLayoutModeButton::mode);
    connectClick(page, button, SLOT(slotOnPreLayoutModeButtonClick()), false);
    // The other half of the loop: a click goes to the page, and the page's report comes back to
    // each of these buttons, including those that were not clicked, so that they can follow the
    // current mode.
    QObject::connect(&page, SIGNAL(signalGetModeData(int)), button, SLOT(onGetModeData(int)));
    registerControl(page, button, kPreLayoutModeButton, keys.name);
}

void buildAudioModeButton(PageWidget &page, const QJsonObject &element)
{
    const CommonKeys keys = readKeys(page, element);
    // kVertical | kKeepName is 1 + 4 = 5: no object name is set and the direction follows the text
    // style. The element's name still goes into the record.
    auto *button = buildSelector(page, element, keys, kVertical | kKeepName, "audio_mode",
                                 &WallAudioModeButton::audioMode);
    QObject::connect(&page, SIGNAL(signalGetAudioModeData(int)), button, SLOT(onGetAudioModeData(int)));
    connectClick(page, button, SLOT(slotAudioModeSelect()), false);
    registerControl(page, button, kAudioModeButton, keys.name);
}

void buildSourceModeButton(PageWidget &page, const QJsonObject &element)
{
    const CommonKeys keys = readKeys(page, element);
    // Uses the early direction bit where the two other selectors use the late one, so the text
    // style is applied to a button that already has its direction.
    auto *button = buildSelector(page, element, keys, kVerticalFirst | kKeepName, "source_mode",
                                 &SourceModeButton::sourceMode);
    QObject::connect(&page, SIGNAL(signalGetSourceModeData(int)), button, SLOT(onGetSourceModeData(int)));
    connectClick(page, button, SLOT(slotSourceModeSelect()), false);
    registerControl(page, button, kSourceModeButton, keys.name);
}

void logNormalImage(const CommonKeys &keys)
{
    qDebug().noquote().nospace() << "normal_image_path: " << keys.normalImagePath;
}

// "goto" names a page file; the extension is added unless it is there already.
void buildPageButton(PageWidget &page, const QJsonObject &element)
{
    const CommonKeys keys = readKeys(page, element);
    QString target = stringKey(element, "goto");
    // "main" becomes "main.json" and "main.json" stays as it is. An empty target stays empty
    // rather than turning into ".json". The comparison is case-sensitive, so "main.JSON" would
    // become "main.JSON.json".
    if (!target.isEmpty() && !target.endsWith(QLatin1String(".json")))
        target += QLatin1String(".json");
    logNormalImage(keys);
    auto *button = new PageButton(&page);
    button->targetPage = target;
    finishButton(button, keys, kHorizontal);
    // Queued, because this click is a request to change pages: the slot starts from the event
    // loop, when the button's own click handling is already off the stack.
    connectClick(page, button, SLOT(slotOnPageButtonClick()), true);
    registerControl(page, button, kPageButton, keys.name);
}

// A split-mode button: the mode of its "grid_layout" and its cell rectangles; no marks.
void buildGridSettingButton(PageWidget &page, const QJsonObject &element)
{
    // The values in force when readGridLayout writes nothing: one row and one column on a 1920 by
    // 1080 area, with an empty rectangle list.
    int standard = 1, gridmode = 0, row = 1, col = 1, tw = 1920, th = 1080, walltype = 0;
    QVector<QRect> rects;
    const CommonKeys keys = readKeys(page, element);
    PageFileReader::readGridLayout(element, &standard, &gridmode, &row, &col, &tw, &th, &walltype, &rects);
    auto *button = new GridSettingButton(&page);
    finishButton(button, keys, kHorizontal);
    // The braces zero the fields that are not assigned below, so a field added to the structure
    // later starts at zero here instead of with an undefined value.
    GridSettingData data{};
    data.standard = standard;
    data.mode = gridmode;
    data.row = row;
    data.col = col;
    data.tw = tw;
    data.th = th;
    data.walltype = walltype;
    button->setGridData(data, rects);
    // Passes wall changes on to the button, which thus learns the type and id of the wall its
    // split mode would apply to.
    QObject::connect(&page, SIGNAL(signalWallChange(int,int)), button, SLOT(onWallChange(int,int)));
    // The signal carries non-const references, which a queued connection cannot store. It works
    // because button and page share a thread and the automatic connection calls the slot directly,
    // while the sender's lists still exist. Do not make this one queued.
    QObject::connect(button, SIGNAL(signalGridModeSetting(GridSettingData,QVector<QRect>&,QVector<MarkInfo>&)), &page,
                     SLOT(slotOnSetWallGrid(GridSettingData,QVector<QRect>&,QVector<MarkInfo>&)));
    registerControl(page, button, kGridSettingButton, keys.name);
}

// Matrix splitting: the row and column count it asks for, set after the text style.
void buildMatrixDivButton(PageWidget &page, const QJsonObject &element)
{
    const CommonKeys keys = readKeys(page, element);
    const int row = intKey(element, "row");
    const int col = intKey(element, "col");
    // There is no connectClick here: the button sends its own signal with row and column, so the
    // page's slot gets both numbers as arguments. A missing key gives 0 for that number.
    auto *button = new ShowNumButton(&page);
    finishButton(button, keys, kHorizontal);
    button->row = row;
    button->col = col;
    QObject::connect(&page, SIGNAL(signalWallChange(int,int)), button, SLOT(onWallChange(int,int)));
    QObject::connect(button, SIGNAL(signalSetMartix(int,int)), &page, SLOT(slotOnMatricDivBtnClicked(int,int)));
    registerControl(page, button, kMatrixDivBtn, keys.name);
}

// Turns every source tab of the page to panel "index"; its record carries "ref".
void buildSourceTurnButton(PageWidget &page, const QJsonObject &element)
{
    const CommonKeys keys = readKeys(page, element);
    const int index = intKey(element, "index");
    const QString ref = stringKey(element, "ref");
    auto *button = new PageTurnWidgetButton(&page);
    // Signal to signal: the page sends the request out again as its own signalPageTurn. Source
    // tabs need to know only the page, and the order in which buttons and tabs are built does not
    // matter.
    QObject::connect(button, SIGNAL(signalPageTurn(int)), &page, SIGNAL(signalPageTurn(int)));
    logNormalImage(keys);
    button->index = index;
    finishButton(button, keys, kHorizontal);
    registerControl(page, button, kSourceTurnButton, keys.name, ref);
}

void buildMatrixPageButton(PageWidget &page, const QJsonObject &element)
{
    const CommonKeys keys = readKeys(page, element);
    // The number is passed on as the argument of signalSetDirection rather than read by a page
    // slot through the button. It is 0 when the element has no "page_direction".
    const int direction = intKey(element, "page_direction");
    auto *button = new MatrixPageButton(&page);
    finishButton(button, keys, kHorizontal);
    button->direction = direction;
    QObject::connect(&page, SIGNAL(signalWallChange(int,int)), button, SLOT(onWallChange(int,int)));
    QObject::connect(button, SIGNAL(signalSetDirection(int)), &page, SLOT(slotOnMatricPageBtnClicked(int)));
    registerControl(page, button, kMatrixPageBtn, keys.name);
}

// Camera control while held: press and release reach the page from the event loop.
void buildPtzButton(PageWidget &page, const QJsonObject &element)
{
    const CommonKeys keys = readKeys(page, element);
    // Preset and speed start at 1, control and classification at 0; an element that names only
    // "control" therefore gives a button with preset 1 and speed 1.
    const int control = intKey(element, "control");
    const int preset = intKey(element, "preset", 1);
    const int speed = intKey(element, "speed", 1);
    const int classification = intKey(element, "ctrl_classify");
    auto *button = new PtzButton(&page);
    finishButton(button, keys, kHorizontal);
    button->control = control;
    button->preset = preset;
    button->speed = speed;
    button->classification = classification;
    // Both connections have to be queued, or both direct. Queued calls to the same receiver arrive
    // in the order they were sent, so a press is handled before its release; with only the press
    // queued, the release could overtake it.
    QObject::connect(button, SIGNAL(signalOnPress()), &page, SLOT(onPtzButtonPress()), Qt::QueuedConnection);
    QObject::connect(button, SIGNAL(signalOnRelease()), &page, SLOT(onPtzButtonRelease()), Qt::QueuedConnection);
    registerControl(page, button, kPtzButton, keys.name);
}

// A feature code with its two arguments; the page's feature action reads them.
void buildFeatureButton(PageWidget &page, const QJsonObject &element)
{
    const CommonKeys keys = readKeys(page, element);
    const int group = intKey(element, "m_group_id");
    const int featureType = intKey(element, "feature_type");
    const int featureInt = intKey(element, "feature_int_value");
    const QString featureText = stringKey(element, "feature_string_value");
    auto *button = new FeatureButton(&page);
    // Group, code and arguments are in place before the button is styled and connected. The
    // element may give a number, a text or both; what is missing becomes 0 or an empty string.
    button->setGroupId(group);
    button->featureType = featureType;
    button->featureIntValue = featureInt;
    button->featureStringValue = featureText;
    // kVertical | kNoShow: the only button in this group that is not shown here, so on a page that
    // is already visible it would stay hidden until something else shows it.
    finishButton(button, keys, kVertical | kNoShow);
    connectClick(page, button, SLOT(slotOnFeatureButtonClick()), true);
    registerControl(page, button, kFeatureButton, keys.name);
}

void buildImageLabel(PageWidget &page, const QJsonObject &element)
{
    const CommonKeys keys = readKeys(page, element);
    auto *label = new ImgLabel(&page);
    label->setObjectName(keys.name);
    // This call has a fifth argument that the one in styledLabel lacks, so the image label is
    // styled here step by step instead of through that template.
    label->setBkStyle(keys.normalBkColor, keys.pressBkColor, keys.normalImagePath, keys.pressImagePath, 0);
    label->setTextStyle(keys.text, keys.fontsize, keys.bold, keys.normalColor, keys.pressColor);
    place(label, keys);
    label->show();
    registerControl(page, label, kImageLabel, keys.name);
}

// The text label and the audio label take the same look.
template<typename T>
T *styledLabel(PageWidget &page, const CommonKeys &keys)
{
    // Leaves the label hidden and unregistered, because its two callers differ there: buildLabel
    // shows it at once, buildAudioLabel does not.
    auto *label = new T(&page);
    label->setObjectName(keys.name);
    label->setBkStyle(keys.normalBkColor, keys.pressBkColor, keys.normalImagePath, keys.pressImagePath);
    label->setTextStyle(keys.text, keys.fontsize, keys.bold, keys.normalColor, keys.pressColor);
    place(label, keys);
    return label;
}

void buildLabel(PageWidget &page, const QJsonObject &element)
{
    const CommonKeys keys = readKeys(page, element);
    auto *label = styledLabel<MyQLabel>(page, keys);
    label->show();
    registerControl(page, label, kLabel, keys.name);
}

// Not shown by the builder: it appears with the page.
void buildAudioLabel(PageWidget &page, const QJsonObject &element)
{
    const CommonKeys keys = readKeys(page, element);
    auto *label = styledLabel<MyAudioLabel>(page, keys);
    // The label receives the end of a drag with its rectangle and the raw buffer. Only the pointer
    // is handed over, so the buffer has to stay valid until the page's signal has returned.
    QObject::connect(&page, SIGNAL(signalSignalDragEnd(QRect,char*,int)), label,
                     SLOT(slotOnDragSignalEnd(QRect,char*,int)));
    QObject::connect(&page, SIGNAL(signalGetAudioStatusData(int,QString)), label,
                     SLOT(slotOnGetAudioStatusData(int,QString)));
    // The label's request leaves as the page's own signal of the same name, so a wall stack can
    // listen to the page without knowing which label asked.
    QObject::connect(label, SIGNAL(signalOpenAudio()), &page, SIGNAL(signalOpenAudio()));
    registerControl(page, label, kAudioLabel, keys.name);
}

// Status 1 shows "text" on "normalBkColor"; status 0 shows "off_text" in the colour of
// "normalBkColor" on "pressBkColor". The buttons start in status 0.
void styleStatusButton(MyStatusButton *button, const CommonKeys &keys, const QString &offText)
{
    button->setBkStyle(keys.normalBkColor, keys.pressBkColor, keys.normalImagePath, keys.pressImagePath, 0);
    // With a blue "normalBkColor" and a grey "pressBkColor", status 1 is the text in "normalColor"
    // on blue and status 0 is blue text on grey. The element's font size and bold flag are not
    // passed on for these buttons.
    button->setOnTextStyle(keys.text, 0, 0, keys.normalColor);
    button->setOffTextStyle(offText, 0, 0, keys.normalBkColor);
    place(button, keys);
    // The status is set once both looks are known. The callers connect the button only after this
    // function returns, so nothing it might send while being set up reaches the page as a user's
    // switch.
    button->setStatus(0);
    button->show();
}

// "on_text" is read for page files that carry it; the on text comes from "text".
QString readOffText(const QJsonObject &element)
{
    const QString onText = stringKey(element, "on_text");
    Q_UNUSED(onText)
    return stringKey(element, "off_text");
}

void buildVideoButton(PageWidget &page, const QJsonObject &element)
{
    const CommonKeys keys = readKeys(page, element);
    const QString offText = readOffText(element);
    auto *button = new VideoButton(&page);
    button->setObjectName(keys.name);
    styleStatusButton(button, keys, offText);
    // State from the page goes in here and the user's change goes out on the next connection. The
    // two are separate signals, so a report need not pass through the page's change slot.
    QObject::connect(&page, SIGNAL(signalGetVideoSwitchData(int)), button, SLOT(slotOnSwitchData(int)));
    QObject::connect(button, SIGNAL(signalStatusChange(int)), &page, SLOT(slotOnVideoStatusChange(int)));
    registerControl(page, button, kVideoButton, keys.name);
}

void buildAudioButton(PageWidget &page, const QJsonObject &element)
{
    const CommonKeys keys = readKeys(page, element);
    const QString offText = readOffText(element);
    // Differs from the video button in that no object name is set; the element's name goes into
    // the record only.
    auto *button = new WallAudioButton(&page);
    styleStatusButton(button, keys, offText);
    QObject::connect(&page, SIGNAL(signalGetAudioSwitchData(int)), button, SLOT(slotOnGetAudioSwitchData(int)));
    QObject::connect(button, SIGNAL(signalStatusChange(int)), &page, SLOT(slotOnAudioStatusChange(int)));
    registerControl(page, button, kAudioButton, keys.name);
}

// Only the background: no texts, and the constructor's look until the first mute state.
void buildWallAudioMuteWidget(PageWidget &page, const QJsonObject &element)
{
    const CommonKeys keys = readKeys(page, element);
    // Calls the background style directly, since styleStatusButton would also set texts and force
    // status 0 before the page has reported a mute state.
    auto *button = new WallAudioMuteButton(&page);
    button->setBkStyle(keys.normalBkColor, keys.pressBkColor, keys.normalImagePath, keys.pressImagePath, 0);
    place(button, keys);
    button->show();
    QObject::connect(&page, SIGNAL(signalGetAudioMuteData(int)), button, SLOT(slotOnGetAudioMuteData(int)));
    QObject::connect(button, SIGNAL(signalStatusChange(int)), &page, SLOT(slotOnAudioMute(int)));
    registerControl(page, button, kWallAudioMuteWidget, keys.name);
}

// The switch keeps its own default look.
void buildWallAudioSwitchWidget(PageWidget &page, const QJsonObject &element)
{
    const CommonKeys keys = readKeys(page, element);
    auto *button = new WallAudioSwitchButton(&page);
    button->setObjectName(keys.name);
    place(button, keys);
    button->show();
    // Listens to the same page signal as the WallAudioButton, so a page that has both kinds gets
    // one report for both. The way out differs: this one sends a bool to slotOnAudioSwitch.
    QObject::connect(&page, SIGNAL(signalGetAudioSwitchData(int)), button, SLOT(slotOnGetAudioSwitchData(int)));
    QObject::connect(button, SIGNAL(statusChanged(bool)), &page, SLOT(slotOnAudioSwitch(bool)));
    registerControl(page, button, kWallAudioSwitchWidget, keys.name);
}

// The volume slider. Margins and thumb sizes are design pixels, scaled by the reader
// with the starting values; the press area never comes out smaller than the thumb.
void buildAudioVolumeWidget(PageWidget &page, const QJsonObject &element)
{
    const CommonKeys keys = readKeys(page, element);
    // These values are set before the read because the reader writes into the same structure: they
    // serve as defaults for keys the element lacks. The direction starts from the common keys for
    // the same reason.
    SliderKeys slider;
    slider.min = 0;
    slider.max = 100;
    slider.step = 1;
    slider.direction = keys.direction;
    slider.labelW = 24;
    slider.labelH = 12;
    slider.grooveMarginLeft = 0;
    slider.grooveMarginTop = 0;
    slider.grooveMarginRight = 0;
    slider.grooveMarginBottom = 2;
    slider.thumbW = 10;
    slider.thumbH = 20;
    slider.thumbPressW = 10;
    slider.thumbPressH = 20;
    // The size passed in is the one place() gives the widget further down; the two must stay the
    // same so that the slider keys are read for the real control.
    page.readSliderKeys(element, &slider, QSize(keys.w, keys.h));
    // Width and height are raised separately: a thumb read as 30 by 12 with a press size of 10 by
    // 20 gives a press area of 30 by 20.
    const int pressW = qMax(slider.thumbPressW, slider.thumbW);
    const int pressH = qMax(slider.thumbPressH, slider.thumbH);

    auto *volume = new AudioVolume(&page);
    volume->setObjectName(keys.name);
    volume->maximum = slider.max;
    volume->minimum = slider.min;
    volume->step = slider.step;
    volume->orientation = slider.direction;
    volume->tipWidth = slider.labelW;
    volume->tipHeight = slider.labelH;
    // tip() may return null, in which case only the stored tip sizes are set.
    if (QLabel *tip = volume->tip())
        tip->setFixedSize(slider.labelW, slider.labelH);
    volume->thumbHeight = slider.thumbH;
    volume->thumbWidth = slider.thumbW;
    volume->thumbPressWidth = pressW;
    volume->thumbPressHeight = pressH;
    volume->grooveMarginLeft = slider.grooveMarginLeft;
    volume->grooveMarginTop = slider.grooveMarginTop;
    volume->grooveMarginRight = slider.grooveMarginRight;
    volume->grooveMarginBottom = slider.grooveMarginBottom;
    // Sizes and margins are already in the widget when it gets its pictures, and its geometry
    // follows; keep that order when adding a field.
    volume->setPictures(slider.normalGroovePic, slider.activeGroovePic, slider.normalThumbPic, slider.activeThumbPic);
    place(volume, keys);
    volume->show();
    QObject::connect(&page, SIGNAL(signalGetAudioVolumeData(int)), volume, SLOT(slotSetVal(int)));
    // Connected at the end, so that setting range, pictures and geometry above cannot reach the
    // page as a volume change by the user.
    QObject::connect(volume, SIGNAL(valueChanged(int)), &page, SLOT(slotOnAudioVolumeChange(int)));
    registerControl(page, volume, kAudioVolumeWidget, keys.name);
}

} // namespace

namespace PanelBuilders {

void enter(Table &table)
{
    // Only the build member of an entry is set; its other members stay as they were. An entry
    // filled earlier under the same id would lose its builder to this one.
    table[kImageLabel].build = buildImageLabel;
    table[kLabel].build = buildLabel;
    table[kAudioLabel].build = buildAudioLabel;
    table[kHomeButton].build = buildHomeButton;
    // The button class is not written out here: it follows from the member pointer. The click is
    // queued in both of these buttons by oneEntryButton itself.
    table[kOpenUrlButton].build = oneEntryButton(kOpenUrlButton, "url", &OpenUrlButton::urls, "openurlbutton",
                                                 SLOT(slotOnOpenUrlButtonClick()));
    table[kOpenProcessButton].build = oneEntryButton(kOpenProcessButton, "process", &OpenProcessButton::processes,
                                                     "openprocessbutton", SLOT(slotOnOpenProcessButtonClick()));
    // The bool is the queued flag. It is false for clicks that pass a command on, such as clean or
    // to top, and true for those that open an editor or pop-up, so that these open after the click
    // has returned.
    table[kCleanButton].build = clickButton<CleanButton>(kCleanButton, SLOT(slotOnCleanButtonClick()), false);
    table[kToTopButton].build = oneValueButton(kToTopButton, "to_top", &ToTopButton::toTop,
                                               SLOT(slotOnToTopButtonClick()), false);
    table[kOsdButton].build = clickButton<OSDButton>(kOsdButton, SLOT(slotOnOSDButtonClick()), true, kVertical);
    table[kBackgroundImageButton].build = clickButton<BackgroundImageButton>(
        kBackgroundImageButton, SLOT(slotOnBackgroundImageButtonClick()), true, kVertical);
    table[kSceneSaveButton].build = clickButton<SceneSaveButton>(kSceneSaveButton,
                                                                 SLOT(slotOnSceneSaveButtonClick()), true, kVertical);
    table[kPlanSaveButton].build = clickButton<PlanSaveButton>(kPlanSaveButton, SLOT(slotOnPlanSaveButtonClick()),
                                                               true, kVertical);
    table[kPlanStopButton].build = clickButton<PlanStopButton>(kPlanStopButton, SLOT(slotOnPlanStopButtonClick()),
                                                               false, kVertical);
    table[kCallPreLayoutButton].build = clickButton<CallPreLayoutButton>(
        kCallPreLayoutButton, SLOT(slotOnCallPreLayoutButtonClick()), false, kVertical);
    table[kPreLayoutModeButton].build = buildPreLayoutModeButton;
    table[kPageButton].build = buildPageButton;
    table[kGridSettingButton].build = buildGridSettingButton;
    table[kAllGridSettingButton].build = clickButton<AllGridSettingButton>(
        kAllGridSettingButton, SLOT(slotOnAllGridSettingButtonClick()), true);
    table[kMatrixDivBtn].build = buildMatrixDivButton;
    table[kAudioVolumeWidget].build = buildAudioVolumeWidget;
    table[kWallAudioSwitchWidget].build = buildWallAudioSwitchWidget;
    table[kAudioButton].build = buildAudioButton;
    table[kAudioModeButton].build = buildAudioModeButton;
    table[kSourceModeButton].build = buildSourceModeButton;
    table[kWallAudioMuteWidget].build = buildWallAudioMuteWidget;
    table[kSourceTurnButton].build = buildSourceTurnButton;
    table[kMatrixPageBtn].build = buildMatrixPageButton;
    table[kCleanAllMatrixButton].build = clickButton<CleanAllMatrixButton>(
        kCleanAllMatrixButton, SLOT(slotOnCleanAllButtonClick()), false);
    table[kAllFullButton].build = clickButton<AllFullButton>(kAllFullButton, SLOT(slotOnAllFullButtonClick()), false);
    table[kPtzButton].build = buildPtzButton;
    // Without a look argument the button is kHorizontal. The key's number lands in turnDirection,
    // and the click runs the page's slot directly.
    table[kFilePageTurnButton].build = oneValueButton(kFilePageTurnButton, "turn_direction",
                                                      &FilePageTurnButton::turnDirection,
                                                      SLOT(slotOnFilePageTurnButtonClick()), false);
    table[kVideoButton].build = buildVideoButton;
    // Reads the same key as the camera button, "ctrl_classify", and stays at 0 without it; for the
    // page's KVM action 0 means the selected window of the reporting stack, otherwise the current
    // source.
    table[kKvmButton].build = oneValueButton(kKvmButton, "ctrl_classify", &KvmButton::classification,
                                             SLOT(slotOnKvmButtonClick()), true, kVertical);
    table[kFeatureButton].build = buildFeatureButton;
}

} // namespace PanelBuilders
