/*
 * Feeds small JSON texts to PageFileReader and compares what comes back with exact numbers and
 * strings. Data enters in two ways: load reads a file written to a temporary folder, returns the
 * objects of its Control array and applies Page elements to the reader, while applyPageElement and
 * setPageFolder set such state directly. The design size and page folder must be in place before
 * the element readers run, because scaling and image paths depend on them. Command, mark and grid
 * lists are read by static calls that need no reader. Several tests also count log lines, with the
 * capture made before the call it watches.
 */
#include "pages/pagefile.h"

#include "logcapture.h"
#include "testfiles.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Text that does not parse gives an empty object without any message, so a typo in a test's JSON
// shows up as missing keys and not as a parse error.
QJsonObject obj(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

} // namespace

// Qt Test runs the slot with the _data suffix first and then the test once per row. The class has
// no members: a test that needs a reader or a folder makes its own, so the tests do not depend on
// their order.
class TestPageFile : public QObject
{
    Q_OBJECT
private slots:
    void scaling_data();
    void scaling();
    void sizesCutToTheScreen_data();
    void sizesCutToTheScreen();
    void sliderSizesCutToTheSlider();
    void searchButtonWidthCutToTheScreen();
    void elementsBounded_data();
    void elementsBounded();
    void commonKeysKeepStartingValues();
    void background_data();
    void background();
    void unreadableFiles_data();
    void unreadableFiles();
    void elementsInOrderNonObjectsSkipped();
    void fileNamePart_data();
    void fileNamePart();
    void cmdLists();
    void gridLayout();
    void markList();
    void styleSearchAndSliderKeys();
};

// The expected value is the element's value times the available size over the design size, worked
// out for each axis on its own. In the first row the width ratio is 1, while y becomes 540 * 1010
// / 1080 = 505 and h becomes 108 * 1010 / 1080 = 101.
void TestPageFile::scaling_data()
{
    QTest::addColumn<int>("availW");
    QTest::addColumn<int>("availH");
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QRect>("element");
    QTest::addColumn<QRect>("expected");
    // 1040 available less a 30 pixel title bar.
    QTest::newRow("1920x1080 on 1920x1010")
        << 1920 << 1010 << QByteArray(R"({"type":"Page","w":1920,"h":1080})")
        << QRect(100, 540, 300, 108) << QRect(100, 505, 300, 101);
    // A refused width leaves only the horizontal axis unscaled. The height still counts: y is 1400
    // * 700 / 1400 = 700 and h is 10 * 700 / 1400 = 5.
    QTest::newRow("w 600 is no design width")
        << 1280 << 700 << QByteArray(R"({"type":"Page","w":600,"h":1400})")
        << QRect(600, 1400, 10, 10) << QRect(600, 700, 10, 5);
    // The lower-case type is accepted as a page element too. Here the vertical axis stays as
    // written, while w is 3 * 1280 / 2560 = 1.5 and is truncated to 1.
    QTest::newRow("h 320 is no design height")
        << 1280 << 700 << QByteArray(R"({"type":"page","w":2560,"h":320})")
        << QRect(2560, 320, 3, 3) << QRect(1280, 320, 1, 3);
    // The factor is one third, so x is -1.67 and must become -1, where rounding down would give
    // -2. The sizes 2 and -2 both end at 0.
    QTest::newRow("truncated toward zero")
        << 1000 << 1000 << QByteArray(R"({"type":"Page","w":3000,"h":3000})")
        << QRect(-5, 5, 2, -2) << QRect(-1, 1, 0, 0);
    QTest::newRow("no page element, no scaling")
        << 1280 << 700 << QByteArray() << QRect(7, 8, 9, 10) << QRect(7, 8, 9, 10);
    // A zero area also switches off the cut to the screen, which would otherwise reduce this
    // rectangle to nothing.
    QTest::newRow("zero available area, no division")
        << 0 << 0 << QByteArray(R"({"type":"Page","w":100,"h":100})")
        << QRect(7, 8, 9, 10) << QRect(7, 8, 9, 10);
    // A value of the wrong type counts as missing: x and w keep 10, and the valid height still
    // halves y and h to 5.
    QTest::newRow("w as a string is ignored")
        << 1280 << 700 << QByteArray(R"({"type":"Page","w":"2560","h":1400})")
        << QRect(10, 10, 10, 10) << QRect(10, 5, 10, 5);
}

void TestPageFile::scaling()
{
    QFETCH(int, availW);
    QFETCH(int, availH);
    QFETCH(QByteArray, page);
    QFETCH(QRect, element);
    QFETCH(QRect, expected);
    QTemporaryDir dir;
    QByteArray content = "{\"Control\":[";
    if (!page.isEmpty())
        content += page + ",";
    content += QString(R"({"type":"Label","x":%1,"y":%2,"w":%3,"h":%4}]})")
                   .arg(element.x()).arg(element.y()).arg(element.width()).arg(element.height())
                   .toUtf8();
    const QString path = dir.filePath("p.json");
    QVERIFY(writeFile(path, content));
    PageFileReader reader(availW, availH);
    QVector<QJsonObject> elements;
    QVERIFY(reader.load(path, &elements));
    CommonKeys keys;
    // The Label was written last, so last() finds it whether or not a Page element stands before
    // it.
    reader.readCommonKeys(elements.last(), &keys);
    QCOMPARE(QRect(keys.x, keys.y, keys.w, keys.h), expected);
}

// A 1920 x 1080 design on a 960 x 540 screen: what a control may cover and its text
// size are cut to the screen, with one line naming the control.
void TestPageFile::sizesCutToTheScreen_data()
{
    QTest::addColumn<QByteArray>("keys");
    QTest::addColumn<QList<int>>("expected"); // x, y, w, h, fontsize
    // The rectangle is halved on both axes but the font size is not scaled. 540 passes because it
    // equals the screen height, which is the bound for text.
    QTest::newRow("the whole screen") << QByteArray(R"("x":0,"y":0,"w":1920,"h":1080,"fontsize":540)")
                                      << QList<int>{0, 0, 960, 540, 540};
    QTest::newRow("ordinary") << QByteArray(R"("x":-100,"y":200,"w":300,"h":60,"fontsize":24)")
                              << QList<int>{-50, 100, 150, 30, 24};
    // Only a font size that is too large is cut; a negative one comes back as it was, without a
    // log line.
    QTest::newRow("no font size") << QByteArray(R"("fontsize":-3)") << QList<int>{0, 0, 0, 0, -3};
    // Scaling comes before the cut: x goes from 100000 to 50000 and then to 960, and y to -50000
    // and then to -540. The height times 540 is about 1.08e12, past the range of 32 bits, so the
    // arithmetic has to be wider than int to end at 540.
    QTest::newRow("absurd rectangle")
        << QByteArray(R"("x":100000,"y":-100000,"w":30000,"h":2000000000,"fontsize":24)")
        << QList<int>{960, -540, 960, 540, 24};
    QTest::newRow("absurd font") << QByteArray(R"("w":300,"h":60,"fontsize":100000)")
                                 << QList<int>{0, 0, 150, 30, 540};
    QTest::newRow("negative size") << QByteArray(R"("w":-300,"h":-60)") << QList<int>{0, 0, 0, 0, 0};
}

void TestPageFile::sizesCutToTheScreen()
{
    QFETCH(QByteArray, keys);
    QFETCH(QList<int>, expected);
    PageFileReader reader(960, 540);
    // The design size is taken from the object directly, without a file and without a "type" key.
    reader.applyPageElement(obj(R"({"w":1920,"h":1080})"));
    CommonKeys k;
    const QByteArray element = R"({"name":"big",)" + keys + "}";
    LogCapture log;
    reader.readCommonKeys(obj(element.constData()), &k);
    QCOMPARE((QList<int>{k.x, k.y, k.w, k.h, k.fontsize}), expected);
    // The row's name decides whether a log line is expected. A new row whose values are cut must
    // have a name starting with "absurd" or "negative", and a row that fits must not.
    const bool cut = QByteArray(QTest::currentDataTag()).startsWith("absurd")
                     || QByteArray(QTest::currentDataTag()).startsWith("negative");
    QCOMPARE(log.count("control \"big\": rectangle or font size cut"), cut ? 1 : 0);
}

// The groove margins and the thumb lie inside the slider; the value label on the screen.
void TestPageFile::sliderSizesCutToTheSlider()
{
    PageFileReader reader(960, 540);
    reader.applyPageElement(obj(R"({"w":1920,"h":1080})"));
    // Thumb sizes and margins are halved first and then held between 0 and the slider's 165 x 30:
    // thumb_w goes to 15000 and then 165, thumb_press_h 40 to 20, and -4000 ends at 0. The label
    // is not scaled, so 30000 is cut straight to the screen width of 960.
    const QJsonObject e = obj(R"({"name":"vol","thumb_w":30000,"thumb_h":30000,"thumb_press_w":-8,
        "thumb_press_h":40,"groove_margin_left":30000,"groove_margin_right":-4000,"groove_margin_top":8,
        "groove_margin_bottom":30000,"label_w":30000,"label_h":-1})");
    SliderKeys slider;
    LogCapture log;
    reader.readSliderKeys(e, &slider, QSize(165, 30));
    QCOMPARE((QList<int>{slider.thumbW, slider.thumbH, slider.thumbPressW, slider.thumbPressH}),
             (QList<int>{165, 30, 0, 20}));
    QCOMPARE((QList<int>{slider.grooveMarginLeft, slider.grooveMarginRight, slider.grooveMarginTop,
                         slider.grooveMarginBottom}),
             (QList<int>{165, 0, 4, 30}));
    QCOMPARE((QList<int>{slider.labelW, slider.labelH}), (QList<int>{960, 0}));
    // Eight of the ten sizes are cut here, yet the control gets a single line.
    QCOMPARE(log.count("control \"vol\": slider sizes cut"), 1);

    // Sizes inside the slider are read as written, without a line.
    const QJsonObject fits = obj(R"({"thumb_w":40,"thumb_h":40,"groove_margin_left":20,"label_w":36,"label_h":20})");
    // A thumb height of 40 is more than the slider's 30 as written but fits once halved to 20, so
    // the cut must follow the scaling.
    SliderKeys small;
    reader.readSliderKeys(fits, &small, QSize(165, 30));
    QCOMPARE((QList<int>{small.thumbW, small.thumbH, small.grooveMarginLeft, small.labelW, small.labelH}),
             (QList<int>{20, 20, 10, 36, 20}));
    // The capture spans both reads, so a count still at 1 means the second read wrote nothing.
    QCOMPARE(log.count("slider sizes cut"), 1);
}

void TestPageFile::searchButtonWidthCutToTheScreen()
{
    PageFileReader reader(960, 540);
    LogCapture log;
    SearchButtonKeys wide;
    // No page element was applied, so the bound comes from the available width given to the
    // constructor.
    reader.readSearchButtonKeys(obj(R"({"name":"find","btn_w":100000})"), &wide);
    QCOMPARE(wide.btnW, 960);
    QCOMPARE(log.count("control \"find\": button width cut"), 1);
    SearchButtonKeys ordinary;
    // The bound is inclusive: 960 on a 960 pixel screen is kept, and the count below stays at 1.
    reader.readSearchButtonKeys(obj(R"({"name":"find","btn_w":960})"), &ordinary);
    QCOMPARE(ordinary.btnW, 960);
    QCOMPARE(log.count("button width cut"), 1);
}

// Each element costs a widget: a page file is read up to a bound far above what the
// shipped pages hold (39 and 21), with one line for what is left.
void TestPageFile::elementsBounded_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("read");
    QTest::newRow("as shipped") << 39 << 39;
    QTest::newRow("at the bound") << PageFileReader::kMaxElements << PageFileReader::kMaxElements;
    QTest::newRow("one more") << PageFileReader::kMaxElements + 1 << PageFileReader::kMaxElements;
    QTest::newRow("100000") << 100000 << PageFileReader::kMaxElements;
}

void TestPageFile::elementsBounded()
{
    QFETCH(int, count);
    QFETCH(int, read);
    QTemporaryDir dir;
    QByteArray content = R"({"Control":[{"type":"Page","w":1920,"h":1080})";
    // The Page elements at both ends count as well, so the loop adds count - 2 Labels: for 39,
    // that is 37 Labels and 2 Pages.
    for (int i = 2; i < count; ++i)
        content += R"(,7,{"type":"Label","name":"l"})"; // non-objects are not counted
    // Only the last element sets a colour, so the reader's colour tells whether that element was
    // applied: it is at the bound, and no longer is with one element more.
    content += R"(,{"type":"Page","normalBkColor":"#123456"}]})";
    const QString path = dir.filePath("p.json");
    QVERIFY(writeFile(path, content));
    PageFileReader reader(960, 540);
    QVector<QJsonObject> elements;
    LogCapture log;
    QVERIFY(reader.load(path, &elements));
    QCOMPARE(elements.size(), read);
    QCOMPARE(log.count("elements: the first"), count > read ? 1 : 0);
    // An element beyond the bound is not applied either.
    QCOMPARE(reader.backgroundColor(), count > read ? QString() : QString("#123456"));
}

void TestPageFile::commonKeysKeepStartingValues()
{
    PageFileReader reader(1920, 1080);
    reader.applyPageElement(obj(R"({"w":3840,"h":2160})"));
    CommonKeys keys;
    keys.text = "start";
    keys.name = "n";
    keys.fontsize = 14;
    keys.w = 200; // missing "w" still scales the starting value
    keys.h = 100;
    // A number for "text" and a string for "fontsize" have the wrong type, so the starting values
    // "start" and 14 survive.
    reader.readCommonKeys(obj(R"({"text":5,"fontsize":"20","name":"btn","bold":1,
                                  "normalBkColor":"#123456","pressText":"p"})"),
                          &keys);
    QCOMPARE(keys.text, QString("start"));
    QCOMPARE(keys.fontsize, 14);
    QCOMPARE(keys.name, QString("btn"));
    QCOMPARE(keys.bold, 1);
    QCOMPARE(keys.normalBkColor, QString("#123456"));
    QCOMPARE(keys.pressText, QString("p"));
    // Starting sizes are in design units like written ones: 200 * 1920 / 3840 = 100.
    QCOMPARE(keys.w, 100);
    QCOMPARE(keys.h, 50);
    QCOMPARE(keys.normalImagePath, QString());
}

void TestPageFile::background_data()
{
    // A row's text ends in a comma because the test puts a Label after it. The "@" stands for the
    // page folder, whose temporary path is not known when the rows are built.
    QTest::addColumn<QByteArray>("pages");
    QTest::addColumn<QString>("color");
    QTest::addColumn<QString>("load"); // relative to the page folder, or the default
    // Without a page element the load path is empty. The default picture appears only when a page
    // element names neither a colour nor a picture, as in the row "neither".
    QTest::newRow("no page element") << QByteArray() << QString() << QString();
    QTest::newRow("colour only") << QByteArray(R"({"type":"Page","normalBkColor":"#1b1f2a"},)")
                                 << QString("#1b1f2a") << QString();
    QTest::newRow("neither") << QByteArray(R"({"type":"Page","w":1920},)") << QString()
                             << QString(PageFileReader::kDefaultBackground);
    // The two backslashes are one in the parsed JSON. The folder "pics" is dropped and the picture
    // is looked for beside the page file.
    QTest::newRow("backslash path") << QByteArray(R"({"type":"Page","normal_image_path":"pics\\bg.png"},)")
                                    << QString() << QString("@/bg.png");
    // Page elements add up: the second does not mention a picture, so the first one's path stays
    // in force beside the new colour.
    QTest::newRow("second element overrides only its keys")
        << QByteArray(R"({"type":"Page","normal_image_path":"a/b/x.png"},{"type":"Page","normalBkColor":"red"},)")
        << QString("red") << QString("@/x.png");
}

void TestPageFile::background()
{
    QFETCH(QByteArray, pages);
    QFETCH(QString, color);
    QFETCH(QString, load);
    QTemporaryDir dir;
    const QString path = dir.filePath("page.json");
    QVERIFY(writeFile(path, "{\"Control\":[" + pages + R"({"type":"Label"}]})"));
    PageFileReader reader(1920, 1080);
    QVector<QJsonObject> elements;
    QVERIFY(reader.load(path, &elements));
    QCOMPARE(reader.pageFolder(), QFileInfo(path).absolutePath());
    QCOMPARE(reader.backgroundColor(), color);
    load.replace("@", reader.pageFolder());
    QCOMPARE(reader.backgroundLoadPath(), load);
}

void TestPageFile::unreadableFiles_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("logged");
    // Only text that is not JSON writes a line. Valid JSON of the wrong shape is refused silently,
    // and "control" does not match because keys are case sensitive.
    QTest::newRow("parse error") << QByteArray("{\"Control\":[") << true;
    QTest::newRow("array document") << QByteArray("[1,2]") << false;
    QTest::newRow("no Control") << QByteArray("{\"control\":[]}") << false;
    QTest::newRow("Control not an array") << QByteArray("{\"Control\":{}}") << false;
}

void TestPageFile::unreadableFiles()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, logged);
    QTemporaryDir dir;
    const QString path = dir.filePath("bad.json");
    QVERIFY(writeFile(path, content));
    LogCapture log;
    PageFileReader reader(1920, 1080);
    QVector<QJsonObject> elements;
    QVERIFY(!reader.load(path, &elements));
    QVERIFY(elements.isEmpty());
    // After a failed load the design width is still the available width, and the load path is
    // empty, not the default picture.
    QCOMPARE(reader.designWidth(), 1920);
    QCOMPARE(reader.backgroundLoadPath(), QString());
    // A parse error writes the parser's own text, alone on its line.
    QJsonParseError error{};
    // Parsing the same bytes here gets the expected text from Qt itself, so the test does not
    // depend on its wording.
    QJsonDocument::fromJson(content, &error);
    QCOMPARE(log.lines(), logged ? QStringList({error.errorString()}) : QStringList());
    // The log was compared before this call, so the test says nothing about a line for a missing
    // file.
    QVERIFY(!reader.load(dir.filePath("missing.json"), &elements));
}

void TestPageFile::elementsInOrderNonObjectsSkipped()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("p.json");
    // The object without a "type" is kept, since only non-objects are dropped. The Page inside the
    // nested array must not be found: applying it would make the load path the default picture
    // instead of an empty string.
    QVERIFY(writeFile(path, R"({"Control":[1,{"type":"Label","name":"a"},"x",null,
        {"name":"b"},[{"type":"Page"}],{"type":"Label","name":"c"}]})"));
    PageFileReader reader(1920, 1080);
    QVector<QJsonObject> elements;
    QVERIFY(reader.load(path, &elements));
    QStringList names;
    for (const QJsonObject &e : elements)
        names << e.value("name").toString();
    QCOMPARE(names, QStringList({"a", "b", "c"}));
    QCOMPARE(reader.backgroundLoadPath(), QString());
}

void TestPageFile::fileNamePart_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("part");
    QTest::addColumn<QString>("resolved");
    QTest::newRow("plain") << "bg.png" << "bg.png" << "/data/p/bg.png";
    QTest::newRow("slash") << "a/b/bg.png" << "bg.png" << "/data/p/bg.png";
    QTest::newRow("backslash") << "pics\\bg.png" << "bg.png" << "/data/p/bg.png";
    QTest::newRow("mixed") << "a\\b/c\\d.png" << "d.png" << "/data/p/d.png";
    QTest::newRow("escape attempt") << "../../etc/passwd" << "passwd" << "/data/p/passwd";
    QTest::newRow("trailing slash") << "dir/" << "" << "";
    // fileNamePart returns dots unchanged, and resolveImagePath is what refuses them. Joined to
    // the folder they would name a directory, here the parent of /data/p.
    QTest::newRow("parent folder") << ".." << ".." << "";
    QTest::newRow("parent after a folder") << "pics\\.." << ".." << "";
    QTest::newRow("the folder itself") << "a/." << "." << "";
    QTest::newRow("empty") << "" << "" << "";
}

void TestPageFile::fileNamePart()
{
    QFETCH(QString, text);
    QFETCH(QString, part);
    QFETCH(QString, resolved);
    QCOMPARE(PageFileReader::fileNamePart(text), part);
    PageFileReader reader(10, 10);
    // The folder is set without loading a page, since resolving needs nothing else from the
    // reader.
    reader.setPageFolder("/data/p");
    QCOMPARE(reader.resolveImagePath(text), resolved);
}

void TestPageFile::cmdLists()
{
    // Four of the seven "on" entries survive. The third has its port as a string, the fourth has
    // no "ms" and the fifth is not an object, so they are dropped. A missing "data_type" is
    // accepted and leaves the data as text, while the number 0 makes it hex.
    const QJsonObject element = obj(R"({
        "on_cmd_data_list":[
            {"ip":"127.0.0.2","data":"01 02","protocol":0,"port":5000,"ms":100},
            {"ip":"127.0.0.2","data":"01 02","protocol":1,"port":5001,"ms":0,"data_type":0},
            {"ip":"127.0.0.2","data":"01","protocol":0,"port":"5000","ms":1},
            {"ip":"127.0.0.2","data":"01","protocol":0,"port":5000},
            "not an object",
            {"ip":"0123456789012345678901234567890123456789","data":"zz 0a 1ff","protocol":0,"port":1,"ms":1,"data_type":0},
            {"ip":"h","data":"","protocol":0,"port":1,"ms":1,"data_type":"0"}],
        "off_cmd_data_list":[{"ip":"127.0.0.3","data":"OFF","protocol":0,"port":7,"ms":5,"data_type":1}]})");
    QVector<CmdMessage> on, off;
    QCOMPARE(PageFileReader::readCmdLists(element, &on, &off), 0);
    QCOMPARE(on.size(), 4);
    QCOMPARE(on[0].data, QByteArray("01 02"));
    QCOMPARE(on[0].length, 5);
    QCOMPARE(on[0].port, 5000);
    QCOMPARE(on[0].delay, 100);
    QCOMPARE(on[0].protocol, 0);
    QCOMPARE(QByteArray(on[0].ip), QByteArray("127.0.0.2"));
    // As hex, "01 02" becomes two bytes, while the same characters sent as text have length 5.
    QCOMPARE(on[1].data, QByteArray("\x01\x02", 2));
    QCOMPARE(on[1].length, 2);
    QCOMPARE(on[1].protocol, 1);
    // The 40 character address is cut to its first 31 characters.
    QCOMPARE(QByteArray(on[2].ip), QByteArray("0123456789012345678901234567890"));
    // "zz" is not hex and is skipped, and "1ff" keeps only its low byte, ff.
    QCOMPARE(on[2].data, QByteArray("\x0a\xff", 2));
    QCOMPARE(on[3].data, QByteArray());
    // Empty data does not drop an entry; it stays in the list with length 0.
    QCOMPARE(on[3].length, 0);
    QCOMPARE(off.size(), 1);
    QCOMPARE(off[0].data, QByteArray("OFF"));
}

void TestPageFile::gridLayout()
{
    // The starting values differ from those in the JSON, so an output that was left alone can be
    // told from one that was written.
    int standard = 9, mode = 5, row = 5, col = 5, tw = 5, th = 5, walltype = 5;
    QVector<QRect> rects;
    PageFileReader::readGridLayout(obj(R"({"x":1})"), &standard, &mode, &row, &col, &tw, &th,
                                   &walltype, &rects);
    QCOMPARE(standard, 1);
    // Without "grid_layout" the mode keeps its starting value, while standard is set to 1.
    QCOMPARE(mode, 5);
    PageFileReader::readGridLayout(
        obj(R"({"grid_layout":{"gridmode":2,"row":2,"col":"2","tw":1920,"th":1080,"walltype":0,
            "rect":[{"x":0,"y":0,"w":960,"h":540},3,{"x":-1,"y":540,"w":"960","h":540}]}})"),
        &standard, &mode, &row, &col, &tw, &th, &walltype, &rects);
    // The 1 was there from the first call, so this shows only that the second call did not change
    // it to something else.
    QCOMPARE(standard, 1);
    QCOMPARE(mode, 2);
    QCOMPARE(row, 2);
    // The string "2" is not taken as a number, so the column count keeps its 5.
    QCOMPARE(col, 5);
    QCOMPARE(tw, 1920);
    QCOMPARE(th, 1080);
    QCOMPARE(walltype, 0);
    // The bare 3 is skipped. Inside a rectangle a negative x becomes 0, and a width given as a
    // string becomes 0 too, unlike the outer keys, which keep what they had.
    QCOMPARE(rects, QVector<QRect>({QRect(0, 0, 960, 540), QRect(0, 540, 0, 540)}));
}

void TestPageFile::markList()
{
    QVector<MarkInfo> marks;
    PageFileReader::readMarkList(obj(R"({"mark_list":[
        {"text":"A","x":-5,"y":7,"w":30,"h":20,"font":0,"fcolor":"#ff0000ffffff","bcolor":"#000"},
        "skip",
        {"text":"B"}]})"), &marks);
    QCOMPARE(marks.size(), 2);
    QCOMPARE(QByteArray(marks[0].text), QByteArray("A"));
    // A negative position is raised to 0.
    QCOMPARE(marks[0].x, 0);
    QCOMPARE(marks[0].y, 7);
    QCOMPARE(marks[0].w, 30);
    QCOMPARE(marks[0].h, 20);
    // A font size written as 0 becomes 12, but the second mark has no "font" key at all and stays
    // at 0.
    QCOMPARE(marks[0].font, 12);
    // The colour text is cut to 11 characters, "#" included.
    QCOMPARE(QByteArray(marks[0].fcolor), QByteArray("#ff0000ffff"));
    QCOMPARE(QByteArray(marks[0].bcolor), QByteArray("#000"));
    QCOMPARE(marks[0].opacity, 0);
    QCOMPARE(marks[1].font, 0);
}

void TestPageFile::styleSearchAndSliderKeys()
{
    PageFileReader reader(960, 540);
    reader.applyPageElement(obj(R"({"w":1920,"h":1080})"));
    reader.setPageFolder("/p");
    // One object holds keys for several parts of a control, told apart by the prefixes item_,
    // next_button_, prev_button_ and btn_.
    const QJsonObject e = obj(R"({
        "item_normalColor":"#111","item_press_image_path":"x\\i.png",
        "next_button_pressBkColor":"#222","prev_button_normal_image_path":"prev.png",
        "layoutDirection":1,"btn_w":80,"ref":"r","btn_text":"Go","btn_normal_image_path":"b.png",
        "btn_pressColor":"#333",
        "min":0,"max":100,"step":5,"label_w":40,"label_h":30,"groove_margin_left":20,
        "groove_margin_top":10,"thumb_w":40,"thumb_press_h":20,"active_thumb_pic":"t.png"})");
    StyleKeys item, next, prev;
    reader.readItemStyle(e, &item);
    reader.readNextButtonStyle(e, &next);
    reader.readPrevButtonStyle(e, &prev);
    QCOMPARE(item.normalColor, QString("#111"));
    QCOMPARE(item.pressImage, QString("/p/i.png"));
    QCOMPARE(next.pressBkColor, QString("#222"));
    // The object has item_normalColor but no next_button_normalColor, so this must stay empty: a
    // value must not leak from one prefix to another.
    QCOMPARE(next.normalColor, QString());
    QCOMPARE(prev.normalImage, QString("/p/prev.png"));
    SearchButtonKeys search;
    reader.readSearchButtonKeys(e, &search);
    QCOMPARE(search.layoutDirection, 1);
    QCOMPARE(search.btnW, 80); // unscaled
    QCOMPARE(search.ref, QString("r"));
    QCOMPARE(search.btnText, QString("Go"));
    QCOMPARE(search.style.pressColor, QString("#333"));
    QCOMPARE(search.style.normalImage, QString("/p/b.png"));
    SliderKeys slider;
    // The slider is large enough that nothing is cut, so the results show the scaling alone: a
    // left margin of 20 gives 10 and a thumb width of 40 gives 20.
    reader.readSliderKeys(e, &slider, QSize(330, 60));
    QCOMPARE(slider.max, 100);
    QCOMPARE(slider.step, 5);
    QCOMPARE(slider.labelW, 40); // unscaled
    QCOMPARE(slider.grooveMarginLeft, 10);
    QCOMPARE(slider.grooveMarginTop, 5);
    QCOMPARE(slider.thumbW, 20);
    QCOMPARE(slider.thumbPressH, 10);
    QCOMPARE(slider.activeThumbPic, QString("/p/t.png"));
    // A picture that is not named stays empty and does not turn into the bare page folder.
    QCOMPARE(slider.normalThumbPic, QString());
}

// No application object is made, so tests added here cannot use widgets or rely on a running event
// loop.
QTEST_APPLESS_MAIN(TestPageFile)
#include "tst_pagefile.moc"
