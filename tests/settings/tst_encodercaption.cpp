// The plain rules of the encoder captions: the form and size checks, the channel
// arithmetic and files, the upload and control bytes, the font list with its refusals,
// and the remembered settings in osd.json.
#include "settings/encodercaption.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

using namespace EncoderCaption;

// Lets Check travel inside a QVariant, which addColumn and QFETCH need for the expected columns.
// The macro has to stand outside any namespace and before the first use of the type.
Q_DECLARE_METATYPE(EncoderCaption::Check)

namespace {

// Reads four bytes as little-endian whatever the host's byte order. It has no bounds check, so the
// layout tests compare the request's size first: a failed QCOMPARE leaves the test before a short
// array is read.
quint32 u32At(const QByteArray &b, int offset)
{
    return qFromLittleEndian<quint32>(b.constData() + offset);
}

// Opening with WriteOnly empties an existing file, and a partial write counts as failure. Missing
// folders are not created, so callers make them beforehand.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The marker keeps a file that cannot be opened apart from an empty one, so a comparison shows
// which of the two happened.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

// Qt Test runs each slot once for every row its _data partner adds, or once when it has none. The
// class holds no members, and tests that need files make their own temporary folder, so rows and
// tests can run in any order or alone.
class TestEncoderCaption : public QObject
{
    Q_OBJECT
private slots:
    void formCheck_data();
    void formCheck();
    void renderedCheck_data();
    void renderedCheck();
    void channels_data();
    void channels();
    void uploadRequestLayout();
    void controlRequestLayout_data();
    void controlRequestLayout();
    void fontList_data();
    void fontList();
    void fontListKeepsOrderAndReadsAfterLastColon();
    void settingsRoundTrip();
    void shorterEntryOverLonger();
    void damagedOrForeignFile_data();
    void damagedOrForeignFile();
};

// Columns hold the raw text of the form's fields, not numbers, so each row covers the conversion
// as well as the range check.
void TestEncoderCaption::formCheck_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("fontWidth");
    QTest::addColumn<QString>("fontHeight");
    QTest::addColumn<QString>("x");
    QTest::addColumn<QString>("y");
    QTest::addColumn<Check>("expected");
    QTest::newRow("defaults") << "abc" << "26" << "30" << "20" << "20" << Check::Ok;
    // Font sizes are accepted from 16 to 200 inclusive. The rows sit on both sides of each width
    // limit, and just outside each height limit.
    QTest::newRow("width 15") << "abc" << "15" << "30" << "0" << "0" << Check::BadForm;
    QTest::newRow("width 16") << "abc" << "16" << "30" << "0" << "0" << Check::Ok;
    QTest::newRow("width 200") << "abc" << "200" << "30" << "0" << "0" << Check::Ok;
    QTest::newRow("width 201") << "abc" << "201" << "30" << "0" << "0" << Check::BadForm;
    QTest::newRow("height 15") << "abc" << "26" << "15" << "0" << "0" << Check::BadForm;
    QTest::newRow("height 201") << "abc" << "26" << "201" << "0" << "0" << Check::BadForm;
    QTest::newRow("empty text") << "" << "26" << "30" << "0" << "0" << Check::BadForm;
    QTest::newRow("x -2") << "abc" << "26" << "30" << "-2" << "0" << Check::BadForm;
    QTest::newRow("y -1") << "abc" << "26" << "30" << "0" << "-1" << Check::BadForm;
    // Text that is no number reads as 0 in either field, but the outcome differs: 0 is a valid
    // position, while as a font width it falls below 16 and is refused.
    QTest::newRow("x abc counts as 0") << "abc" << "26" << "30" << "abc" << "5" << Check::Ok;
    QTest::newRow("width text counts as 0") << "abc" << "wide" << "30" << "0" << "0" << Check::BadForm;
}

void TestEncoderCaption::formCheck()
{
    QFETCH(QString, text);
    QFETCH(QString, fontWidth);
    QFETCH(QString, fontHeight);
    QFETCH(QString, x);
    QFETCH(QString, y);
    QFETCH(Check, expected);
    QCOMPARE(checkForm(text, fieldValue(fontWidth), fieldValue(fontHeight), fieldValue(x), fieldValue(y)),
             expected);
}

void TestEncoderCaption::renderedCheck_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<Check>("expected");
    // The caption has to fit an area of 1280 x 720. A picture that is too large by itself gives
    // TooLong, while one that would fit elsewhere gives BadPosition.
    QTest::newRow("1281 wide at 0") << QSize(1281, 40) << 0 << 0 << Check::TooLong;
    QTest::newRow("721 high at 0") << QSize(100, 721) << 0 << 0 << Check::TooLong;
    QTest::newRow("1280 x 720 at 0") << QSize(1280, 720) << 0 << 0 << Check::Ok;
    // The right edge is x plus width: 81 + 1200 = 1281 is one past the area, 80 + 1200 = 1280 just
    // touches its border and passes.
    QTest::newRow("1200 at 81") << QSize(1200, 40) << 81 << 0 << Check::BadPosition;
    QTest::newRow("1200 at 80") << QSize(1200, 40) << 80 << 0 << Check::Ok;
    // The same rule downwards: 681 + 40 = 721 is refused, 680 + 40 = 720 is accepted.
    QTest::newRow("40 high at y 681") << QSize(100, 40) << 0 << 681 << Check::BadPosition;
    QTest::newRow("40 high at y 680") << QSize(100, 40) << 0 << 680 << Check::Ok;
    // A sum past the int range must not wrap into an accepted position.
    QTest::newRow("huge x") << QSize(100, 40) << INT_MAX << 0 << Check::BadPosition;
}

void TestEncoderCaption::renderedCheck()
{
    QFETCH(QSize, picture);
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(Check, expected);
    QCOMPARE(checkRendered(picture, x, y), expected);
}

void TestEncoderCaption::channels_data()
{
    QTest::addColumn<int>("channel");
    QTest::addColumn<QPoint>("position");
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QByteArray>("info");
    // Channel 0 is the reference: position and size pass through unscaled.
    QTest::newRow("ch0") << 0 << QPoint(20, 20) << QSize(110, 34) << QByteArray("20,20,110,34");
    // 20 * 1280 / 3840 = 6 and 20 * 720 / 2160 = 6, doubled; 110 -> 36 * 2, 34 -> 11 * 2.
    QTest::newRow("ch1") << 1 << QPoint(20, 20) << QSize(110, 34) << QByteArray("12,12,72,22");
    // 20 * 720 / 3840 = 3 and 20 * 576 / 2160 = 5, doubled; 110 -> 20 * 2, 34 -> 9 * 2.
    QTest::newRow("ch2") << 2 << QPoint(20, 20) << QSize(110, 34) << QByteArray("6,10,40,18");
    // The division drops its remainder before the doubling: 1280 * 1280 / 3840 = 426, doubled 852.
    // Doubling first would give 853, an odd width. The height is 720 * 720 / 2160 = 240, doubled
    // 480.
    QTest::newRow("ch1 largest") << 1 << QPoint(0, 0) << QSize(1280, 720) << QByteArray("0,0,852,480");
    // 1280 * 720 / 3840 = 240 and 720 * 576 / 2160 = 192, doubled to 480 and 384.
    QTest::newRow("ch2 largest") << 2 << QPoint(0, 0) << QSize(1280, 720) << QByteArray("0,0,480,384");
}

void TestEncoderCaption::channels()
{
    QFETCH(int, channel);
    QFETCH(QPoint, position);
    QFETCH(QSize, picture);
    QFETCH(QByteArray, info);
    // Position and size are compared through the text that goes into the info file, so the order
    // x, y, width, height, the commas and the absence of a line end are checked too.
    QCOMPARE(infoText(channelPosition(channel, position), channelSize(channel, picture)), info);
    QCOMPARE(textFileName(channel), QStringLiteral("ch%1osdtext.bin").arg(channel));
    QCOMPARE(infoFileName(channel), QStringLiteral("ch%1osdinfo.txt").arg(channel));
}

// The request is an 88 byte header followed by the file's content, with the numbers in
// little-endian.
void TestEncoderCaption::uploadRequestLayout()
{
    const QByteArray content("12,12,72,22");
    const QByteArray r = uploadRequest(QStringLiteral("ch1osdinfo.txt"), content);
    QCOMPARE(r.size(), 88 + content.size());
    QCOMPARE(u32At(r, 0), 0u);
    QCOMPARE(u32At(r, 4), 0x6800u);
    QCOMPARE(u32At(r, 8), 0u);
    // This length counts everything after the first 20 bytes: 64 for the name, 4 for the content
    // size, then the content. For the 11 bytes here that is 79, in a request of 99 bytes.
    QCOMPARE(u32At(r, 12), quint32(content.size() + 68));
    QCOMPARE(u32At(r, 16), 0u);
    // The name field has a fixed width of 64 and is filled up with zeros; this name takes 14 of
    // them.
    QCOMPARE(r.mid(20, 64), QByteArray("ch1osdinfo.txt") + QByteArray(64 - 14, '\0'));
    QCOMPARE(u32At(r, 84), quint32(content.size()));
    QCOMPARE(r.mid(88), content);
}

void TestEncoderCaption::controlRequestLayout_data()
{
    QTest::addColumn<int>("action");
    QTest::newRow("apply") << 2;
    QTest::newRow("clear") << 3;
}

// Both actions share one layout and differ only in the two bytes at offset 152.
void TestEncoderCaption::controlRequestLayout()
{
    QFETCH(int, action);
    const QByteArray r = controlRequest(quint16(action));
    QCOMPARE(r.size(), 158);
    QCOMPARE(u32At(r, 0), 0u);
    QCOMPARE(u32At(r, 4), 0x6800u);
    QCOMPARE(u32At(r, 8), 0u);
    // As in the upload, the length leaves out the first 20 bytes: 4 + 64 + 64 + 2 + 4 = 138, and
    // 158 in all.
    QCOMPARE(u32At(r, 12), 138u);
    QCOMPARE(u32At(r, 16), 0u);
    QCOMPARE(u32At(r, 20), 3u);
    QCOMPARE(r.mid(24, 64), QByteArray("255.255.255.255") + QByteArray(64 - 15, '\0'));
    QCOMPARE(r.mid(88, 64), QByteArray("FF:FF:FF:FF:FF:FF") + QByteArray(64 - 17, '\0'));
    // The action is only 16 bits wide, so u32At would also take in the first two of the four zero
    // bytes that end the request.
    QCOMPARE(qFromLittleEndian<quint16>(r.constData() + 152), quint16(action));
    QCOMPARE(r.mid(154), QByteArray(4, '\0'));
}

void TestEncoderCaption::fontList_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("listed");
    QTest::newRow("known, present") << "楷体" << "present.ttf" << true;
    // The link's target lies outside the font folder and the entry is still listed: a font file
    // may itself be a link. Compare the linked folder below, which is refused.
    QTest::newRow("link to a system font") << "Courier New" << "linked.ttf" << true;
    QTest::newRow("in a subfolder") << "仿宋" << "sub/inner.ttf" << true;
    QTest::newRow("unknown name") << "Arial" << "present.ttf" << false;
    // Names are matched exactly, including case.
    QTest::newRow("name differs in case") << "courier new" << "present.ttf" << false;
    QTest::newRow("missing file") << "楷体" << "absent.ttf" << false;
    QTest::newRow("dot dot") << "楷体" << "../outside.ttf" << false;
    // This path would end at a file that exists inside the folder; the ".." alone is enough to
    // refuse it.
    QTest::newRow("dot dot inside") << "楷体" << "sub/../present.ttf" << false;
    // The temporary folder's path is known only at run time, so fontList() puts it in place of the
    // marker.
    QTest::newRow("absolute") << "楷体" << "@OUTSIDE@/outside.ttf" << false;
    QTest::newRow("backslash") << "楷体" << "sub\\inner.ttf" << false;
    QTest::newRow("control char") << "楷体" << QString("pre\x01sent.ttf") << false;
    QTest::newRow("linked folder leaving") << "楷体" << "away/outside.ttf" << false;
    // An empty file value leaves just the folder's path, which exists but is not a file.
    QTest::newRow("the folder itself") << "楷体" << "" << false;
}

void TestEncoderCaption::fontList()
{
    QFETCH(QString, name);
    QFETCH(QString, file);
    QFETCH(bool, listed);
    QTemporaryDir top;
    QVERIFY(top.isValid());
    QDir(top.path()).mkpath("fonts/sub");
    QDir(top.path()).mkpath("outside");
    const QString folder = top.path() + "/fonts/";
    QVERIFY(writeFile(folder + "present.ttf", "x"));
    QVERIFY(writeFile(folder + "sub/inner.ttf", "x"));
    QVERIFY(writeFile(top.path() + "/outside/outside.ttf", "x"));
    // The target of the "dot dot" row has to exist, otherwise the row would be refused merely as a
    // missing file and prove nothing about the path.
    QVERIFY(writeFile(top.path() + "/outside.ttf", "x"));
    QVERIFY(QFile::link(top.path() + "/outside/outside.ttf", folder + "linked.ttf"));
    // Through this link "away/outside.ttf" looks like a path inside the folder, though its real
    // folder is elsewhere.
    QVERIFY(QFile::link(top.path() + "/outside", folder + "away"));
    file.replace("@OUTSIDE@", top.path() + "/outside");

    const QByteArray ini = ("name:" + name + "\nfile:" + file + "\n").toUtf8();
    const QVector<FontEntry> entries = parseFontList(ini, folder);
    QCOMPARE(entries.size(), listed ? 1 : 0);
    if (listed) {
        QCOMPARE(entries.at(0).name, name);
        // The path is the folder plus the file as written: a link is kept as fonts/linked.ttf and
        // not replaced by its target.
        QCOMPARE(entries.at(0).path, folder + file);
    }
}

void TestEncoderCaption::fontListKeepsOrderAndReadsAfterLastColon()
{
    QTemporaryDir top;
    QVERIFY(top.isValid());
    const QString folder = top.path() + "/";
    for (const char *f : {"a.ttf", "b.ttf", "c.ttf", "d.ttf", "e.ttf"})
        QVERIFY(writeFile(folder + f, "x"));
    // Lines alternate between name and file. The text after the last colon counts, or the whole
    // line without one; outer blanks and the carriage return are dropped and inner runs of blanks
    // shrink to one, so "x:y:Courier   New" gives "Courier New".
    const QByteArray ini = "font:行楷\r\n"
                           "path: a.ttf \r\n"
                           "x:y:Courier   New\n"
                           "b.ttf\n"
                           "微软雅黑\n"
                           "file:c.ttf\n"
                           "name:楷体\n"
                           "file:d.ttf\n"
                           "name:仿宋\n"; // a name without its file line is no pair
    const QVector<FontEntry> entries = parseFontList(ini, folder);
    QStringList got;
    for (const FontEntry &e : entries)
        got << e.name + "=" + e.path.mid(folder.size());
    // Entries follow the order of the list file, not that of knownFontNames(), where the first
    // name here comes fourth.
    QCOMPARE(got, QStringList({"行楷=a.ttf", "Courier New=b.ttf", "微软雅黑=c.ttf", "楷体=d.ttf"}));
    QCOMPARE(knownFontNames(), QVector<QString>({"微软雅黑", "楷体", "仿宋", "行楷", "Courier New"}));
}

void TestEncoderCaption::settingsRoundTrip()
{
    QTemporaryDir dir;
    const QString file = dir.path() + "/osd.json";
    Settings s;
    s.text = QStringLiteral("大厅 1");
    s.fontIndex = 3;
    s.x = 40;
    s.y = 50;
    s.width = 32;
    s.height = 36;
    s.textColor = QColor(0x11, 0x22, 0x33, 0x80);
    s.bgColor = QColor(0xFF, 0xFF, 0x00, 0x00);
    QVERIFY(saveSettings(file, "10.0.0.5", s));

    const QJsonObject entry = QJsonDocument::fromJson(readFile(file)).object().value("10.0.0.5").toObject();
    // QColor takes alpha last, but the stored text puts it first: (11, 22, 33, 80) in hex becomes
    // #80112233.
    QCOMPARE(entry.value("frontClr").toString(), QStringLiteral("#80112233"));
    // A fully transparent colour keeps its red, green and blue, so they survive a save with alpha
    // 0.
    QCOMPARE(entry.value("bgClr").toString(), QStringLiteral("#00FFFF00"));
    // QJsonObject returns its keys sorted, so this fixes the complete set of names, not the order
    // they were set in.
    QCOMPARE(entry.keys(), QStringList({"bgClr", "fontIndex", "frontClr", "height", "text", "width", "x", "y"}));
    // Indented format.
    QVERIFY(readFile(file).contains("\n    \"10.0.0.5\": {\n"));

    Settings back;
    QVERIFY(loadSettings(file, "10.0.0.5", &back));
    QCOMPARE(back.text, s.text);
    QCOMPARE(back.fontIndex, 3);
    QCOMPARE(QPoint(back.x, back.y), QPoint(40, 50));
    QCOMPARE(QSize(back.width, back.height), QSize(32, 36));
    QCOMPARE(back.textColor, s.textColor);
    QCOMPARE(back.bgColor, s.bgColor);

    // Neither an unknown encoder nor an absent file is a hit, and after both failed loads the
    // struct still has its default colours, red on yellow.
    Settings none;
    QVERIFY(!loadSettings(file, "10.0.0.6", &none));
    QVERIFY(!loadSettings(dir.path() + "/absent.json", "10.0.0.5", &none));
    QCOMPARE(none.textColor, QColor(0xFF, 0, 0));
    QCOMPARE(none.bgColor, QColor(0xFF, 0xFF, 0));
}

void TestEncoderCaption::shorterEntryOverLonger()
{
    QTemporaryDir dir;
    const QString file = dir.path() + "/osd.json";
    Settings longer;
    // Each of these characters takes three bytes in UTF-8, about 900 in all, so replacing them
    // with one letter must shrink the file clearly.
    longer.text = QString(300, QChar(0x5B57));
    QVERIFY(saveSettings(file, "10.0.0.5", longer));
    Settings other;
    other.text = "B";
    QVERIFY(saveSettings(file, "10.0.0.6", other));
    // Measured after the second encoder is saved, so only the replaced entry can change the size.
    const qint64 before = QFileInfo(file).size();
    Settings shorter;
    shorter.text = "A";
    QVERIFY(saveSettings(file, "10.0.0.5", shorter));
    QVERIFY(QFileInfo(file).size() < before);

    QJsonParseError error;
    // Remains of the longer text behind the new document would show up here as a parse error.
    const QJsonDocument doc = QJsonDocument::fromJson(readFile(file), &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    // Saving one encoder again must leave the other's entry in place.
    QCOMPARE(doc.object().keys(), QStringList({"10.0.0.5", "10.0.0.6"}));
    QCOMPARE(doc.object().value("10.0.0.5").toObject().value("text").toString(), QStringLiteral("A"));
    QCOMPARE(doc.object().value("10.0.0.6").toObject().value("text").toString(), QStringLiteral("B"));
}

void TestEncoderCaption::damagedOrForeignFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("found");    // loading "10.0.0.5"
    QTest::addColumn<bool>("written");  // saving "10.0.0.7"
    QTest::addColumn<QStringList>("keysAfter");
    // An empty or unparsable file does not block saving: it is replaced, and the result holds the
    // new entry alone.
    QTest::newRow("empty") << QByteArray() << false << true << QStringList{"10.0.0.7"};
    QTest::newRow("damaged") << QByteArray("{\"10.0.0.5\": {\"x\": 4") << false << true << QStringList{"10.0.0.7"};
    // The key's presence decides whether an entry is found, even if its value is no object, and a
    // save for another encoder keeps that value.
    QTest::newRow("not an object value") << QByteArray("{\"10.0.0.5\": 7}") << true << true
                                         << QStringList{"10.0.0.5", "10.0.0.7"};
    // Valid JSON with an array at the top is taken as some other file: saving is refused, and
    // keysAfter goes unused.
    QTest::newRow("array") << QByteArray("[1, 2]") << false << false << QStringList{};
}

void TestEncoderCaption::damagedOrForeignFile()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, found);
    QFETCH(bool, written);
    QFETCH(QStringList, keysAfter);
    QTemporaryDir dir;
    const QString file = dir.path() + "/osd.json";
    QVERIFY(writeFile(file, content));
    Settings s;
    QCOMPARE(loadSettings(file, "10.0.0.5", &s), found);
    QCOMPARE(s.x, 0); // nothing read from a value that is not an object
    // Saved under another address than the one loaded, so the row also shows what becomes of the
    // existing entry.
    QCOMPARE(saveSettings(file, "10.0.0.7", Settings()), written);
    // After a refused save the file must still match byte for byte.
    if (written)
        QCOMPARE(QJsonDocument::fromJson(readFile(file)).object().keys(), keysAfter);
    else
        QCOMPARE(readFile(file), content);
}

// Value types such as QColor and QSize need no GUI application, so this runs without a display. A
// test that draws or uses widgets would need QTEST_MAIN.
QTEST_GUILESS_MAIN(TestEncoderCaption)
#include "tst_encodercaption.moc"
