// The page files shipped in Resources, as the build lays them out in the run folder, and
// page 0 of each language built from them.
#include "core/globaldata.h"
#include "db/wallscenetable.h"
#include "pages/controltype.h"
#include "pages/pagefile.h"
#include "pages/pagewidget.h"
#include "pages/panelbuttons.h"
#include "scenes/scenelistframe.h"
#include "sources/previewframe.h"
#include "widgets/myqbutton.h"
#include "widgets/myqlabel.h"
#include "widgets/styledpaint.h"

#include "artifacts.h"
#include "grabprobe.h"
#include "pagefixturedb.h"
#include "plainvideoviews.h"
#include "shippedpage.h"
#include "testenv.h"
#include "testfiles.h"

#include <QFontMetrics>
#include <QImage>
#include <QListWidget>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QtTest>

#include <functional>

namespace {

// Reads a page file's "Control" array straight from the JSON, not through PageFileReader, so the
// tests see the raw keys. The order is the file's own; several tests rely on the page's own entry
// standing at index 0. A missing "Control" key gives an empty list, not an error.
QVector<QJsonObject> controls(const QString &lang, const QString &file)
{
    QVector<QJsonObject> out;
    const QJsonArray array = readJson(configDir(lang) + '/' + file).value("Control").toArray();
    for (const QJsonValue &v : array)
        out << v.toObject();
    return out;
}

// The match is by substring and case-sensitive. "Btn" takes in MatrixDivBtn and MatrixPageBtn, and
// the "Widget" ending takes in SearchWidget or AudioVolumeWidget, while Screenbuttongroup stays
// out because its "button" is in lower case. What this accepts must have a background colour of
// its own in pages().
bool isButtonLike(const QString &type)
{
    return type.contains("Button") || type.contains("Btn") || type.endsWith("Widget");
}

} // namespace

// Qt Test runs each slot once per row of the slot with the same name plus "_data". Some tests read
// the JSON files alone; the others build page 0 through ShippedPage and look at its widgets or at
// a grab of it. The class has no fields, so each test row builds what it needs, and a test that
// sets the application's style sheet has to take it off again.
class TestShippedPages : public QObject
{
    Q_OBJECT
private slots:
    void index_data();
    void index();
    void pages_data();
    void pages();
    void mainPageContents();
    void toolsPageContents();
    void operatorControls_data();
    void operatorControls();
    void captionsDistinct_data();
    void captionsDistinct();
    void offTextReadable_data();
    void offTextReadable();
    void texts_data();
    void texts();
    void defaultBackground();
    void stripTiles_data();
    void stripTiles();
    void stripNamesReadable_data();
    void stripNamesReadable();
    void longSceneNameWhole_data();
    void longSceneNameWhole();
    void splitPresetsFollowTheWall_data();
    void splitPresetsFollowTheWall();
    void muteButtonStates_data();
    void muteButtonStates();
};

// One row per language folder. Other "_data" slots call this one, so a language added here reaches
// them too; pages_data, texts_data and stripNamesReadable_data keep lists of their own.
void TestShippedPages::index_data()
{
    QTest::addColumn<QString>("lang");
    for (const char *lang : {"zh_cn", "zh_tw", "en", "ru"})
        QTest::newRow(lang) << QString(lang);
}

void TestShippedPages::index()
{
    QFETCH(QString, lang);
    // The full list is compared, so a second index file in the folder fails as surely as a missing
    // one.
    const QStringList indexes = QDir(configDir(lang)).entryList({"*.projectui"}, QDir::Files);
    QCOMPARE(indexes, QStringList({"project.projectui"}));
    const QJsonArray pages = readJson(configDir(lang) + "/project.projectui").value("Page").toArray();
    // QCOMPARE returns from the test on failure, which keeps the two indexed reads below from
    // running past a shorter array.
    QCOMPARE(pages.size(), 2);
    // Whole objects are compared: an extra key fails as well as a wrong value, and main.json has
    // to come first.
    QCOMPARE(pages[0].toObject(), QJsonObject({{"File", "main.json"}, {"MainPage", 1}, {"PlaceId", 1}}));
    QCOMPARE(pages[1].toObject(), QJsonObject({{"File", "tools.json"}, {"MainPage", 0}, {"PlaceId", 1}}));
}

// Four languages times two files give eight rows, tagged like "en/main.json". captionsDistinct and
// offTextReadable run over the same rows.
void TestShippedPages::pages_data()
{
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("file");
    for (const char *lang : {"zh_cn", "zh_tw", "en", "ru"})
        for (const char *file : {"main.json", "tools.json"})
            QTest::newRow(qPrintable(QString("%1/%2").arg(lang, file))) << QString(lang) << QString(file);
}

// Every element names a known type, lies inside the design area and overlaps no other;
// every button has a colour of its own; every picture it names exists beside it.
void TestShippedPages::pages()
{
    QFETCH(QString, lang);
    QFETCH(QString, file);
    // The same 1920 x 1080 serves three times: it is given to the reader, expected as the file's
    // design size, and used as the bounds for every element below.
    PageFileReader reader(1920, 1080);
    QVector<QJsonObject> elements;
    QVERIFY(reader.load(configDir(lang) + '/' + file, &elements));
    QCOMPARE(reader.designWidth(), 1920);
    QCOMPARE(reader.designHeight(), 1080);
    // Without a lower bound a nearly empty file would pass the loops below with nothing checked;
    // it also makes the read of element 0 valid.
    QVERIFY(elements.size() > 10);
    QCOMPARE(getControlType(elements[0].value("type").toString()), 0);

    QVector<QPair<QString, QRect>> rects;
    QSet<QString> colours;
    int buttons = 0;
    for (const QJsonObject &e : elements) {
        const QString type = e.value("type").toString();
        QVERIFY2(getControlType(type) >= 0, qPrintable(type));
        // Picture keys are found by their names, so keys such as "prev_button_normal_image_path"
        // and "normal_groove_pic" are covered without a list. This loop stands before the skip of
        // the "Page" entry, so a background picture named there is checked too.
        for (auto it = e.begin(); it != e.end(); ++it) {
            if (!it.key().contains("image_path") && !it.key().endsWith("_pic"))
                continue;
            const QString picture = reader.resolveImagePath(it.value().toString());
            // A QImage is null when the file is missing and also when it cannot be decoded, so
            // this asks for more than the file's existence.
            QVERIFY2(!QImage(picture).isNull(), qPrintable(picture));
        }
        // The page's own entry is not a control placed on the page, so it takes no part in the
        // bounds, overlap and colour checks.
        if (type == "Page")
            continue;
        CommonKeys keys;
        reader.readCommonKeys(e, &keys);
        const QRect r(keys.x, keys.y, keys.w, keys.h);
        // QRect counts whole pixels: an element at x 1900 with width 20 ends at pixel 1919 and
        // fits, while width 21 does not.
        QVERIFY2(QRect(0, 0, 1920, 1080).contains(r) && !r.isEmpty(), qPrintable(keys.name));
        // Comparing with the elements already accepted covers each pair once. Neighbours may
        // touch: one at x 0 with width 100 ends at pixel 99 and does not intersect one that starts
        // at 100.
        for (const auto &other : rects)
            QVERIFY2(!other.second.intersects(r), qPrintable(other.first + " / " + keys.name));
        rects.append({keys.name, r});
        if (isButtonLike(type)) {
            ++buttons;
            QVERIFY2(QColor(keys.normalBkColor).isValid(), qPrintable(keys.name));
            QVERIFY2(keys.normalBkColor != reader.backgroundColor(), qPrintable(keys.name));
            // Lower case makes "#AABBCC" and "#aabbcc" one colour, so a different spelling cannot
            // hide a repeated one.
            colours.insert(keys.normalBkColor.toLower());
        }
    }
    // The set drops repeats, so the sizes agree only when no two buttons share a colour: 20
    // buttons with one shared pair would give 19.
    QCOMPARE(colours.size(), buttons);
}

// Only the "en" file is read here. The other languages are held to the same contents by texts(),
// which compares their elements with the "en" ones apart from the captions.
void TestShippedPages::mainPageContents()
{
    const QVector<QJsonObject> els = controls("en", "main.json");
    QCOMPARE(els[0].value("normalBkColor").toString(), QString("#1b1f2a"));
    QMap<QString, int> count;
    QMap<QString, QJsonObject> first;
    for (const QJsonObject &e : els) {
        const QString type = e.value("type").toString();
        // The lookup creates a zero count for a new type, and the post-increment returns that zero
        // once only, so "first" keeps the earliest element of each type in file order.
        if (!count[type]++)
            first[type] = e;
    }
    // These types occur exactly once, so a later look at first[...] for one of them is a look at
    // the only one. An absent type counts as 0 and fails with its name as the message.
    for (const char *type : {"Label", "ImageLabel", "Screenbuttongroup", "SearchWidget", "SourceTab",
                             "VirWall", "SceneList", "AudioLabel", "CleanButton", "AllFullButton",
                             "GridSettingButton", "AllGridSettingButton", "SceneSaveButton",
                             "PlanSaveButton", "PlanStopButton", "OSDButton", "BackgroundImageButton",
                             "KvmButton", "PageButton", "AudioButton",
                             "WallAudioSwitchWidget", "WallAudioMuteWidget", "AudioVolumeWidget",
                             "CleanAllMatrixButton"})
        QVERIFY2(count.value(type) == 1, type);
    // For these pairs "first" holds just the earlier element. The checks below on FeatureButton
    // and MatrixDivBtn therefore cover one of the two; operatorControls() looks at both.
    for (const char *type : {"SourceTurnButton", "ToTopButton", "SourceModeButton", "AudioModeButton", "MatrixPageBtn",
                             "FeatureButton", "MatrixDivBtn"})
        QVERIFY2(count.value(type) == 2, type);
    QCOMPARE(first["Screenbuttongroup"].value("show_item_num").toInt(), 5);
    int styleKeys = 0;
    // Each key that has one of the three prefixes adds 1. The exact total below fails on a style
    // key that was dropped and on one that was added.
    for (const QString &key : first["Screenbuttongroup"].keys())
        styleKeys += key.startsWith("item_") || key.startsWith("prev_button_") || key.startsWith("next_button_");
    QCOMPARE(styleKeys, 18);
    QCOMPARE(first["SearchWidget"].value("layoutDirection").toInt(), 1);
    QCOMPARE(first["SearchWidget"].value("btn_w").toInt(), 80);
    // A column of three tiles: at 1920 x 1080 each is 300 x 189, a 16:9 picture above its
    // name, in the tall box the page gives the strip.
    QCOMPARE(first["SourceTab"].value("direction").toInt(), 1);
    QCOMPARE(first["SourceTab"].value("show_item_num").toInt(), 3);
    QCOMPARE(first["VirWall"].value("normalBkColor").toString(), QString("#101318"));
    QCOMPARE(first["SceneList"].value("show_item_num").toInt(), 6);
    QCOMPARE(first["PageButton"].value("goto").toString(), QString("tools"));
    QCOMPARE(first["FeatureButton"].value("feature_type").toInt(), 4080);
    QCOMPARE(first["MatrixDivBtn"].value("row").toInt(), 2);
    QCOMPARE(first["MatrixDivBtn"].value("col").toInt(), 2);
    int std = 0, mode = 0, row = 0, col = 0, tw = 0, th = 0, walltype = 0;
    QVector<QRect> cells;
    // The split is read with the program's own reader instead of by key, so the test also shows
    // that the layout parses: 2 rows by 2 columns have to yield 4 cells.
    PageFileReader::readGridLayout(first["GridSettingButton"], &std, &mode, &row, &col, &tw, &th, &walltype, &cells);
    QCOMPARE(QVector<int>({row, col}), QVector<int>({2, 2}));
    QCOMPARE(cells.size(), 4);
    // The values are read with a default of -1 because 0 is a legal value: a button without its
    // key would otherwise pass for the one with 0. With two buttons of each type, the set {0, 1}
    // means one of each.
    QSet<int> index, toTop, pageDirection;
    for (const QJsonObject &e : els) {
        const QString type = e.value("type").toString();
        if (type == "SourceTurnButton")
            index << e.value("index").toInt(-1);
        if (type == "ToTopButton")
            toTop << e.value("to_top").toInt(-1);
        if (type == "MatrixPageBtn")
            pageDirection << e.value("page_direction").toInt(-1);
        if (type == "SourceModeButton")
            QCOMPARE(e.value("m_group_id").toInt(), 1);
        if (type == "AudioModeButton")
            QCOMPARE(e.value("m_group_id").toInt(), 2);
        // Only the presence of the four slider pictures is asked here; that they load is checked
        // in pages().
        if (type == "AudioVolumeWidget")
            for (const char *key : {"normal_groove_pic", "active_groove_pic", "normal_thumb_pic", "active_thumb_pic"})
                QVERIFY(e.value(key).isString());
    }
    QCOMPARE(index, QSet<int>({0, 1}));
    QCOMPARE(toTop, QSet<int>({0, 1}));
    QCOMPARE(pageDirection, QSet<int>({0, 1}));
}

void TestShippedPages::toolsPageContents()
{
    const QVector<QJsonObject> els = controls("en", "tools.json");
    // The main page names its colour, #1b1f2a; the tools page must name neither a colour nor a
    // picture.
    QVERIFY(!els[0].contains("normalBkColor") && !els[0].contains("normal_image_path"));
    // Lists, not sets: the comparisons below also fix the order of the buttons in the file and
    // would show a repeated one.
    QList<int> features;
    QList<int> ptz;
    QStringList types;
    for (const QJsonObject &e : els) {
        const QString type = e.value("type").toString();
        types << type;
        if (type == "FeatureButton")
            features << e.value("feature_type").toInt();
        if (type == "PtzButton") {
            QCOMPARE(e.value("ctrl_classify").toInt(), 1);
            ptz << e.value("control").toInt();
            // Control 8 is the only one here for which a preset number is required.
            if (e.value("control").toInt() == 8)
                QCOMPARE(e.value("preset").toInt(), 1);
        }
        if (type == "PageButton")
            QCOMPARE(e.value("goto").toString(), QString("main"));
        if (type == "KvmButton")
            QCOMPARE(e.value("ctrl_classify").toInt(), 1);
    }
    // Hiding and showing the windows needs a wall or matrix stack: it is on the main page.
    QCOMPARE(features, QList<int>({4082, 4083, 3, 4, 134}));
    QCOMPARE(ptz, QList<int>({1, 2, 3, 4, 8}));
    for (const char *type : {"Label", "HomeButton", "OpenUrlButton", "VideoButton", "FilePageTurnButton",
                             "CallPreLayoutButton"})
        QVERIFY2(types.contains(type), type);
    QCOMPARE(types.count("PreLayoutModeButton"), 2);
    // These types must stay off the tools page. QStringList::contains compares whole entries, so
    // looking for "MatrixButton" does not trip over a longer type name that contains it.
    for (const char *type : {"CmdButton", "CmdStatusButton", "MatrixButton", "OpenProcessButton",
                             "MatrixDivBtn", "MatrixPageBtn", "CleanAllMatrixButton"})
        QVERIFY2(!types.contains(type), type);
}

void TestShippedPages::operatorControls_data()
{
    index_data();
}

// What an operator needs on the main page of every language: hiding and showing the
// windows of the current wall or matrix, the matrix outputs divided 2 x 2 and back 3 x 3,
// and paging arrows on the scene strip like the wall selector's.
void TestShippedPages::operatorControls()
{
    QFETCH(QString, lang);
    // Sets, because the order of the buttons may change freely. A repeated button would vanish in
    // them, but mainPageContents() and texts() fix the number at two of each type.
    QSet<int> features;
    QSet<QPair<int, int>> divisions;
    QJsonObject scenes, walls;
    for (const QJsonObject &e : controls(lang, "main.json")) {
        const QString type = e.value("type").toString();
        if (type == "FeatureButton")
            features << e.value("feature_type").toInt();
        if (type == "MatrixDivBtn")
            divisions << qMakePair(e.value("row").toInt(), e.value("col").toInt());
        if (type == "SceneList")
            scenes = e;
        if (type == "Screenbuttongroup")
            walls = e;
    }
    QCOMPARE(features, QSet<int>({4080, 4081}));
    // The outer parentheses are needed: the preprocessor does not treat braces as grouping and
    // would split the macro's arguments at the commas inside them.
    QCOMPARE(divisions, (QSet<QPair<int, int>>{{2, 2}, {3, 3}}));
    for (const char *key : {"prev_button_normal_image_path", "prev_button_press_image_path",
                            "next_button_normal_image_path", "next_button_press_image_path"}) {
        // The check for empty comes first because a key missing from both elements would compare
        // equal in the next line.
        QVERIFY2(!scenes.value(key).toString().isEmpty(), key);
        QCOMPARE(scenes.value(key), walls.value(key));
    }
    // An element without the key reads as 0, so the whole file can be tested without picking out
    // the feature buttons.
    for (const QJsonObject &e : controls(lang, "tools.json"))
        QVERIFY(e.value("feature_type").toInt() != 4081);

    // On the built page the strip's paging buttons take the arrow pictures, which load.
    ShippedPage first(lang);
    QVERIFY(first.page);
    auto *strip = first.page->findChild<SceneListFrame *>();
    QVERIFY(strip);
    for (MyQButton *button : {strip->prevBtn(), strip->nextBtn()}) {
        for (const QString &path : {button->normalPicturePath(), button->pressedPicturePath()}) {
            const QImage arrow(path);
            QVERIFY2(!arrow.isNull(), qPrintable(path));
            // A picture can load and still show nothing. At least one pixel must be more than
            // about half opaque (alpha above 128 of 255).
            QVERIFY2(!inkBounds(arrow, [](const QColor &c) { return c.alpha() > 128; }).isEmpty(), qPrintable(path));
        }
    }
}

void TestShippedPages::captionsDistinct_data()
{
    pages_data();
}

// No two controls of a page carry the same caption, so none can be taken for another.
void TestShippedPages::captionsDistinct()
{
    QFETCH(QString, lang);
    QFETCH(QString, file);
    // One set serves both keys, so a caption also clashes with another control's "off_text", and a
    // two-state button's own two captions must differ from each other.
    QSet<QString> seen;
    for (const QJsonObject &e : controls(lang, file)) {
        for (const char *key : {"text", "off_text"}) {
            const QString caption = e.value(key).toString();
            // Controls without a caption read as empty strings; they have to be skipped or the
            // second one would count as a repeat.
            if (caption.isEmpty())
                continue;
            QVERIFY2(!seen.contains(caption), qPrintable(caption));
            seen << caption;
        }
    }
}

void TestShippedPages::offTextReadable_data()
{
    pages_data();
}

// A two-state button shows "text" in "normalColor" on "normalBkColor" and "off_text" in
// "normalBkColor" on "pressBkColor": both pairs contrast at least 4.5 : 1.
void TestShippedPages::offTextReadable()
{
    QFETCH(QString, lang);
    QFETCH(QString, file);
    const auto contrast = [](const QString &a, const QString &b) { return contrastRatio(QColor(a), QColor(b)); };
    int twoState = 0;
    for (const QJsonObject &e : controls(lang, file)) {
        if (!e.contains("off_text"))
            continue;
        ++twoState;
        const QString name = e.value("name").toString();
        const QString on = e.value("normalBkColor").toString();
        const QString off = e.value("pressBkColor").toString();
        const double onPair = contrast(e.value("normalColor").toString(), on);
        // The button's normal background serves as the text colour in the off state. Changing
        // "normalBkColor" therefore moves both ratios, and a new value has to suit "normalColor"
        // and "pressBkColor" alike.
        const double offPair = contrast(on, off);
        QVERIFY2(onPair >= 4.5, qPrintable(QString("%1 on text %2").arg(name).arg(onPair)));
        QVERIFY2(offPair >= 4.5, qPrintable(QString("%1 off text %2").arg(name).arg(offPair)));
    }
    // Each page file has exactly one two-state button. The count also keeps the test from passing
    // with nothing checked if "off_text" disappears.
    QCOMPARE(twoState, 1);
}

void TestShippedPages::texts_data()
{
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("pattern"); // every caption matches
    // The English pattern is anchored and covers the whole caption: printable ASCII, at least one
    // character. The patterns below need just one character of the script somewhere, so mixed
    // captions pass, and a caption that is only "KVM" is allowed by name. An empty caption matches
    // none of them.
    QTest::newRow("en") << "en" << "^[ -~]+$";
    QTest::newRow("zh_cn") << "zh_cn" << "[\\x{4e00}-\\x{9fff}]|^KVM$";
    QTest::newRow("zh_tw") << "zh_tw" << "[\\x{4e00}-\\x{9fff}]|^KVM$";
    QTest::newRow("ru") << "ru" << "[\\x{0400}-\\x{04ff}]|^KVM$";
}

// Captions are in the folder's language, and every folder has the same controls as "en".
void TestShippedPages::texts()
{
    QFETCH(QString, lang);
    QFETCH(QString, pattern);
    const QRegularExpression re(pattern);
    for (const char *file : {"main.json", "tools.json"}) {
        const QVector<QJsonObject> els = controls(lang, file);
        // In the "en" row the file is compared with itself, so there only the pattern can fail.
        const QVector<QJsonObject> en = controls("en", file);
        // Elements are paired by index, so the sizes must agree before the loop, and the order of
        // controls must be the same in every language.
        QCOMPARE(els.size(), en.size());
        for (int i = 0; i < els.size(); ++i) {
            QJsonObject rest = els[i], enRest = en[i];
            for (const char *key : {"text", "off_text", "btn_text"}) {
                // A caption key must be present in both files or in neither. Once the keys are
                // removed below, the final comparison could no longer notice a missing one.
                QCOMPARE(els[i].contains(key), en[i].contains(key));
                if (els[i].contains(key))
                    QVERIFY2(re.match(els[i].value(key).toString()).hasMatch(),
                             qPrintable(els[i].value(key).toString()));
                rest.remove(key);
                enRest.remove(key);
            }
            // Only the captions differ between the languages.
            QCOMPARE(rest, enRest);
        }
    }
}

void TestShippedPages::defaultBackground()
{
    const QImage bg(TestEnv::runDir() + "/Resources/data/assets/img/main_bg.jpg");
    // A missing or unreadable picture has the size 0 x 0, so this one comparison covers that case
    // too.
    QCOMPARE(bg.size(), QSize(1920, 1080));
}

void TestShippedPages::stripTiles_data()
{
    index_data();
}

// The preview strip of the source tab gives its tiles the box the page gives the strip:
// each one wide enough to show a picture and its name, wider than tall, none over
// another, all inside the strip's list.
void TestShippedPages::stripTiles()
{
    QFETCH(QString, lang);
    ShippedPage first(lang);
    QVERIFY(first.page);
    PageWidget &page = *first.page;
    auto *strip = qobject_cast<PreviewFrame *>(page.findControl(CtPreviewFrame));
    QVERIFY(strip);
    page.show();
    // Sizes and visibility are read from the live widgets, so the window has to be on the screen
    // first.
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    auto *list = strip->findChild<QListWidget *>();
    QVERIFY(list);
    // The count is the "show_item_num" that mainPageContents() expects of the strip; it also makes
    // the index of the last item below valid.
    QCOMPARE(strip->tileCount(), 3);
    // The list lays its items out once it has shown.
    QTRY_VERIFY_WITH_TIMEOUT(list->visualItemRect(list->item(strip->tileCount() - 1)).isValid(), 5000);
    // Lets events still queued after the layout reach the tiles before their positions are read.
    QCoreApplication::processEvents();
    // The list and the tiles are both mapped to the page's coordinates, as their own start from
    // different origins. The viewport is used instead of the list itself because it is the area in
    // which items show.
    const QRect listBox(list->viewport()->mapTo(&page, QPoint(0, 0)), list->viewport()->size());
    QVector<QRect> tiles;
    for (int row = 0; row < strip->tileCount(); ++row) {
        QWidget *container = list->itemWidget(list->item(row));
        QVERIFY(container && container->isVisible());
        const QRect tile(container->mapTo(&page, QPoint(0, 0)), container->size());
        const QString what = QString("tile %1 at %2,%3 %4x%5").arg(row).arg(tile.x()).arg(tile.y())
                                 .arg(tile.width()).arg(tile.height());
        QVERIFY2(tile.width() >= 100, qPrintable(what));
        QVERIFY2(tile.width() > tile.height(), qPrintable(what));
        // Inside the list, but for the list's item spacing of 2 pixels, which the strip's
        // layout lets cut into the far edges.
        QVERIFY2(listBox.adjusted(-2, -2, 2, 2).contains(tile),
                 qPrintable(what + QString(" in %1,%2 %3x%4").arg(listBox.x()).arg(listBox.y())
                                       .arg(listBox.width()).arg(listBox.height())));
        for (const QRect &other : tiles)
            QVERIFY2(!other.intersects(tile), qPrintable(what));
        tiles << tile;
    }
}

// Two rows per language: the page as shipped, and the page with the strip's text colour taken out.
// The suffix keeps the row tags apart.
void TestShippedPages::stripNamesReadable_data()
{
    QTest::addColumn<QString>("lang");
    QTest::addColumn<bool>("namesColour");
    for (const char *lang : {"zh_cn", "zh_tw", "en", "ru"}) {
        QTest::newRow(lang) << QString(lang) << true;
        QTest::newRow(qPrintable(QString(lang) + " no text colour")) << QString(lang) << false;
    }
}

// The source names under the preview tiles of the shipped main page, grabbed with the
// program's style sheet (kept for CI): each name contrasts at least 4.5:1 with the strip
// under it, as the page names its colour and where a page names none.
void TestShippedPages::stripNamesReadable()
{
    QFETCH(QString, lang);
    QFETCH(bool, namesColour);
    // Stays empty in the rows that keep the page's colour; otherwise it removes "normalColor" from
    // the strip's element only, leaving the rest of the page as shipped.
    std::function<void(QJsonObject &)> edit;
    if (!namesColour)
        edit = [](QJsonObject &e) {
            if (e.value("type").toString() == "SourceTab")
                e.remove("normalColor");
        };
    ShippedPage first(lang, edit);
    QVERIFY(first.page);
    GlobalData::instance()->loadStyleSheet();
    // The style sheet belongs to the whole application. QVERIFY leaves the function at once on
    // failure, so the guard is set before the next check and the sheet comes off on every way out.
    const auto unstyle = qScopeGuard([] { qApp->setStyleSheet(QString()); });
    // An empty sheet would mean it was not loaded, and the grab would then measure colours the
    // program does not show.
    QVERIFY(!qApp->styleSheet().isEmpty());
    PageWidget &page = *first.page;
    auto *strip = qobject_cast<PreviewFrame *>(page.findControl(CtPreviewFrame));
    QVERIFY(strip);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QCOMPARE(strip->tileCount(), 3);
    auto *list = strip->findChild<QListWidget *>();
    QTRY_VERIFY_WITH_TIMEOUT(list->visualItemRect(list->item(strip->tileCount() - 1)).isValid(), 5000);
    flushEvents();
    const QImage shot = page.grab().toImage();
    // The suffix keeps the two rows of a language from sharing a file name: strip_names_en.png and
    // strip_names_en_default.png.
    QVERIFY(keepArtifact(shot, QStringLiteral("strip_names_%1%2.png").arg(lang, namesColour ? "" : "_default")));
    for (int row = 0; row < strip->tileCount(); ++row) {
        const MyQLabel *label = strip->labelAt(row);
        QVERIFY(label && label->isVisible() && !label->text().isEmpty());
        QColor back, ink;
        // The picture is of the whole page, so the label's rectangle is mapped to page
        // coordinates. The two colours found are kept for the message.
        const double ratio = inkContrast(shot, QRect(label->mapTo(&page, QPoint(0, 0)), label->size()), &back, &ink);
        const QString figure = QStringLiteral("%1 '%2': %3 on %4, %5:1")
                                   .arg(lang, label->text(), ink.name(), back.name())
                                   .arg(ratio, 0, 'f', 2);
        // Written for passing rows too, so the log shows how close each name is to the limit.
        qInfo().noquote() << figure;
        QVERIFY2(ratio >= 4.5, qPrintable(figure));
    }
}

void TestShippedPages::longSceneNameWhole_data()
{
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("name");
    // One name breaks at spaces; the other has none, so its lines have to break between
    // characters. Each is tried in both folders, which gives four rows.
    const QString en = "Morning briefing layout with all cameras and lobby screens 012x";
    const QString zh = QStringLiteral("早间简报布局包含所有摄像机和大厅屏幕012x");
    for (const char *lang : {"zh_cn", "en"}) {
        QTest::newRow(qPrintable(QString(lang) + " en name")) << QString(lang) << en;
        QTest::newRow(qPrintable(QString(lang) + " zh name")) << QString(lang) << zh;
    }
}

// A long scene name in the scene strip of the shipped main page, grabbed with the
// program's style sheet (kept for CI): its lines lie whole inside what the strip's list
// shows of the name's label, no glyph on its edges, more than one line shown; where it is
// shortened the tool tip holds it whole.
void TestShippedPages::longSceneNameWhole()
{
    QFETCH(QString, lang);
    QFETCH(QString, name);
    ShippedPage first(lang);
    QVERIFY(first.page);
    GlobalData::instance()->loadStyleSheet();
    const auto unstyle = qScopeGuard([] { qApp->setStyleSheet(QString()); });
    QVERIFY(!qApp->styleSheet().isEmpty());
    // The scene goes straight into the database after the page was built, so the strip does not
    // have it yet; the call to onUpdateScene() below makes it read the scenes again.
    QCOMPARE(SQLiteDB::WallSceneTable().Create_Scene(PageFixtureDb::kWallId, 3, name.toUtf8().constData(), 0), 0);
    PageWidget &page = *first.page;
    auto *strip = page.findChild<SceneListFrame *>();
    QVERIFY(strip);
    strip->onUpdateScene();
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    flushEvents();
    const MyQLabel *label = nullptr;
    // The label is found by its full text, so text() has to hold the whole name even where the
    // drawn one is shortened. If no row has it, the null pointer fails the check below.
    for (int row = 0; row < strip->listWidget()->count(); ++row)
        if (strip->labelAt(row) && strip->labelAt(row)->text() == name)
            label = strip->labelAt(row);
    QVERIFY(label && label->isVisible());
    const QImage shot = page.grab().toImage();
    // The row tag becomes part of a file name, so its spaces are replaced.
    const QString tag = QString(QTest::currentDataTag()).replace(' ', '_');
    const QWidget *viewport = strip->listWidget()->viewport();
    const QRect shown(viewport->mapTo(&page, QPoint(0, 0)), viewport->size());
    // A label may reach beyond the list's viewport. Only the part inside it is on the picture, and
    // it is this part's edges the text must keep clear of.
    const QRect box = QRect(label->mapTo(&page, QPoint(0, 0)), label->size()) & shown;
    QVERIFY(keepArtifact(shot.copy(strip->geometry()), "scene_strip_long_name_" + tag + ".png"));
    const QColor back = dominantColor(shot, box);
    // Ink is every pixel whose contrast with the main colour of the box is above 3. The faint edge
    // pixels of smoothed glyphs may fall below that, so the bounds follow the solid strokes.
    const QRect ink = inkBounds(shot, [&back](const QColor &c) { return contrastRatio(c, back) > 3; }, box);
    const QString where = QStringLiteral("ink %1,%2 %3x%4 in %5,%6 %7x%8, tool tip '%9'")
                              .arg(ink.x()).arg(ink.y()).arg(ink.width()).arg(ink.height())
                              .arg(box.x()).arg(box.y()).arg(box.width()).arg(box.height())
                              .arg(label->toolTip());
    qInfo().noquote() << where;
    QVERIFY2(!ink.isEmpty(), qPrintable(where));
    // The comparisons are strict so that a glyph cut off at an edge fails: with the box starting
    // at pixel 10, ink starting at 10 fails and at 11 passes.
    QVERIFY2(ink.left() > box.left() && ink.right() < box.right(), qPrintable(where));
    QVERIFY2(ink.top() > box.top() && ink.bottom() < box.bottom(), qPrintable(where));
    // One line's ink is no taller than the font's line height, so taller ink means that at least a
    // second line is drawn.
    const QFontMetrics metrics(StyledPaint::textFont(12, 0));
    QVERIFY2(ink.height() > metrics.height(), qPrintable(where + QStringLiteral(", line %1").arg(metrics.height())));
    // The tool tip may be empty, but if there is one it has to be the full name, not the shortened
    // text.
    QVERIFY2(label->toolTip().isEmpty() || label->toolTip() == name, qPrintable(where));
}

void TestShippedPages::splitPresetsFollowTheWall_data()
{
    index_data();
}

// A split preset meant for walls (walltype 2) or for both (0) stays in the bar while a wall
// is current; a wall-only one leaves it while a matrix is current.
void TestShippedPages::splitPresetsFollowTheWall()
{
    QFETCH(QString, lang);
    ShippedPage first(lang);
    QVERIFY(first.page);
    PageWidget &page = *first.page;
    QCOMPARE(page.currentWallType(), 1);
    QCOMPARE(page.currentWallId(), PageFixtureDb::kWallId);
    const QList<GridSettingButton *> presets = page.findChildren<GridSettingButton *>();
    QVERIFY(!presets.isEmpty());
    int wallOnly = 0;
    for (GridSettingButton *preset : presets) {
        // A preset with walltype 1 must not be on the main page at all; the rule checked after the
        // switch to the matrix tells only 2 from the other values.
        QVERIFY2(preset->gridSettingData.walltype != 1, qPrintable(preset->objectName()));
        // The page is never shown in this test, so isVisible() would be false for every button.
        // isHidden() tells whether the button itself was hidden.
        QVERIFY2(!preset->isHidden(), qPrintable(preset->objectName()));
        wallOnly += preset->gridSettingData.walltype == 2;
    }
    // Without a wall-only preset the check after the switch would pass with no button ever hidden.
    QVERIFY(wallOnly > 0);
    // The first argument is the wall type, 0 for the matrix and 1 for the wall, as in
    // currentWallType() above. A preset with walltype 2 must now be hidden and one with 0 must
    // stay.
    page.slotOnWallChange(0, PageFixtureDb::kMatrixWithOutput);
    for (GridSettingButton *preset : presets)
        QVERIFY2(preset->isHidden() == (preset->gridSettingData.walltype == 2), qPrintable(preset->objectName()));
    // Going back shows that the hiding is undone and that every preset returns.
    page.slotOnWallChange(1, PageFixtureDb::kWallId);
    for (GridSettingButton *preset : presets)
        QVERIFY2(!preset->isHidden(), qPrintable(preset->objectName()));
}

void TestShippedPages::muteButtonStates_data()
{
    index_data();
}

// The wall-audio mute button of the shipped main page, grabbed in both states as the
// wall's audio state sets them (kept for CI): each shows a mark (the speaker) that
// contrasts at least 3:1 with the button's colour under it, over a good part of the
// button, and the two marks differ in shape, not only in tint.
void TestShippedPages::muteButtonStates()
{
    QFETCH(QString, lang);
    ShippedPage first(lang);
    QVERIFY(first.page);
    PageWidget &page = *first.page;
    auto *mute = page.findChild<WallAudioMuteButton *>();
    QVERIFY(mute);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QVector<QImage> marks; // per state: white where the mark is, black elsewhere
    for (int muted : {0, 1}) {
        // The state goes in through the page's slot, not to the button, so the way from the page
        // to the button is tested as well. The button's status runs opposite to the flag: muted 1
        // gives status 0.
        page.slotAudioData(1, PageFixtureDb::kWallId, 1, muted, 50, QString());
        QCOMPARE(mute->status(), muted ? 0 : 1);
        flushEvents();
        // The grab is cut to the button. RGB32 makes every pixel opaque, which the comparison with
        // 0xffffffff further down relies on.
        const QImage shot = page.grab(mute->geometry()).toImage().convertToFormat(QImage::Format_RGB32);
        QVERIFY(keepArtifact(shot, QStringLiteral("mute_button_%1_%2.png").arg(lang, muted ? "muted" : "sound")));
        QColor back, ink;
        const double ratio = inkContrast(shot, shot.rect(), &back, &ink);
        QImage mark(shot.size(), QImage::Format_RGB32);
        int inked = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                // The limit is the same 3:1 that the test demands of the mark, so only pixels that
                // meet it count towards its area and shape.
                const bool isInk = contrastRatio(shot.pixelColor(x, y), back) >= 3;
                inked += isInk;
                mark.setPixelColor(x, y, isInk ? Qt::white : Qt::black);
            }
        const QString figure = QStringLiteral("%1 %2: %3 on %4, %5:1, %6 of %7 px")
                                   .arg(lang, muted ? "muted" : "sound on", ink.name(), back.name())
                                   .arg(ratio, 0, 'f', 2).arg(inked).arg(shot.width() * shot.height());
        qInfo().noquote() << figure;
        QVERIFY2(ratio >= 3, qPrintable(figure));
        // A mark, not a stray pixel: at least 4% of the button.
        QVERIFY2(inked * 25 >= shot.width() * shot.height(), qPrintable(figure));
        marks << mark;
    }
    int differing = 0, either = 0;
    for (int y = 0; y < marks[0].height(); ++y)
        for (int x = 0; x < marks[0].width(); ++x) {
            // Both marks are read at the same place, which works because both grabs use the
            // geometry of the same button.
            const bool a = marks[0].pixel(x, y) == 0xffffffffu, b = marks[1].pixel(x, y) == 0xffffffffu;
            // "differing" counts the pixels inked in one state only, "either" those inked in at
            // least one. A mark that changed only its tint would leave the first near zero.
            differing += a != b;
            either += a || b;
        }
    const QString shapes = QStringLiteral("%1 of %2 mark pixels differ").arg(differing).arg(either);
    qInfo().noquote() << lang << shapes;
    // At least a quarter of the combined mark must differ: with 400 pixels inked in either state,
    // 100 or more. The area check above already made sure that neither mark is empty, so this
    // cannot pass as 0 against 0.
    QVERIFY2(differing * 4 >= either, qPrintable(shapes));
}

// The macro supplies main() with the application object that the widgets and the style sheet need.
// The class is declared in a .cpp file with Q_OBJECT, so the moc output has to be included after
// it.
QTEST_MAIN(TestShippedPages)
#include "tst_shippedpages.moc"
