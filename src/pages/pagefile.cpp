/*
 * Turns a JSON page file into plain values from which controls can be built. load() collects the
 * element objects and takes the design size and background from page elements; the read methods
 * then translate one element at a time into key structs. load() has to finish first, because
 * scaling and picture paths depend on the design size and page folder it stores. Positions and
 * sizes in the common keys are scaled to the screen and then limited by cut(), and reportCut()
 * logs a control whose values had to change.
 */
#include "pages/pagefile.h"

#include "base/helpers.h"
#include "pages/controltype.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <limits>

const char *const PageFileReader::kDefaultBackground = "./Resources/data/assets/img/main_bg.jpg";

// Design size starts equal to the available size, which makes scaling one to one until a page
// element changes it.
PageFileReader::PageFileReader(int availWidth, int availHeight)
    : m_availW(availWidth), m_availH(availHeight), m_designW(availWidth), m_designH(availHeight)
{
}

bool PageFileReader::load(const QString &path, QVector<QJsonObject> *elements)
{
    QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        return false;
    // The folder is stored before parsing because applyPageElement() resolves the background
    // picture against it. A file that then fails to open or parse still leaves the new folder and
    // path behind.
    m_pageFolder = info.absolutePath();
    m_path = path;

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || doc.isNull()) {
        qDebug().noquote() << error.errorString();
        return false;
    }
    if (!doc.isObject())
        return false;
    const QJsonValue control = doc.object().value(QStringLiteral("Control"));
    if (!control.isArray())
        return false;

    const QJsonArray array = control.toArray();
    // Counts objects only; entries of other JSON types are skipped without using up the limit.
    int taken = 0;
    for (const QJsonValue &value : array) {
        if (!value.isObject())
            continue;
        // Reached at the 257th object: the first 256 are kept and load() still succeeds.
        if (taken == kMaxElements) {
            qWarning().noquote() << "page file" << path << "holds more than" << kMaxElements
                                 << "elements: the first" << kMaxElements << "are read";
            break;
        }
        ++taken;
        const QJsonObject element = value.toObject();
        const QJsonValue type = element.value(QStringLiteral("type"));
        // Page elements are applied while collecting, so one placed last in the file still governs
        // the scaling of the controls before it. With several, a later size replaces an earlier
        // one.
        if (getControlType(type.isString() ? type.toString() : QString()) == CtPage)
            applyPageElement(element);
        elements->append(element);
    }
    return true;
}

void PageFileReader::applyPageElement(const QJsonObject &element)
{
    const QJsonValue w = element.value(QStringLiteral("w"));
    if (w.isDouble()) {
        int value = 0;
        jsonGetInt(element, QStringLiteral("w"), &value);
        // A width of 640 or less is replaced by the available width, which turns horizontal
        // scaling off. On a 1920 wide area, 640 gives a design width of 1920, while 1280 is kept
        // and enlarges by 1.5.
        m_designW = value <= 640 ? m_availW : value;
    }
    const QJsonValue h = element.value(QStringLiteral("h"));
    if (h.isDouble()) {
        int value = 0;
        jsonGetInt(element, QStringLiteral("h"), &value);
        // Same rule as for the width, with 320 as the limit; each axis is decided separately.
        m_designH = value <= 320 ? m_availH : value;
    }
    jsonGetString(element, QStringLiteral("normalBkColor"), &m_bgColor);
    const QJsonValue picture = element.value(QStringLiteral("normal_image_path"));
    if (picture.isString()) {
        m_bgPath = resolveImagePath(picture.toString());
        m_bgLoadPath = m_bgPath;
    }
    // Colour and picture may also stem from an earlier page element, and either one keeps the
    // default away. Only the load path receives the default, so backgroundPath() stays empty and
    // shows that the page named no picture.
    if (m_bgColor.isEmpty() && m_bgPath.isEmpty())
        m_bgLoadPath = QString::fromLatin1(kDefaultBackground);
}

int PageFileReader::scaleX(int value) const
{
    if (m_designW <= 0)
        return value;
    // The 64-bit product cannot overflow before the division. With 1920 available and a design
    // width of 1280, 100 becomes 192000 / 1280 = 150, and -5 becomes -7.
    return int(qint64(value) * m_availW / m_designW);
}

int PageFileReader::scaleY(int value) const
{
    if (m_designH <= 0)
        return value;
    // Height has its own factor, so a page whose proportions differ from the screen's is stretched
    // rather than letterboxed.
    return int(qint64(value) * m_availH / m_designH);
}

QString PageFileReader::fileNamePart(const QString &text)
{
    // Both separators count, whichever comes last, so "C:\img\a.png" and "img/a.png" both give
    // "a.png". A text ending in a separator gives an empty name.
    const int cut = qMax(text.lastIndexOf(QLatin1Char('/')), text.lastIndexOf(QLatin1Char('\\')));
    return cut < 0 ? text : text.mid(cut + 1);
}

QString PageFileReader::resolveImagePath(const QString &text) const
{
    if (text.isEmpty())
        return QString();
    // Page files can come from another computer: a name that is empty, "." or ".." would
    // name the page folder or its parent, so it names no picture.
    const QString name = fileNamePart(text);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return QString();
    // Only the path is composed; whether the picture exists is not checked here.
    return m_pageFolder + QLatin1Char('/') + name;
}

// Works in a fixed order: read the raw keys, scale the rectangle, limit it, then resolve the
// pictures. The result is always 0, so a missing or mistyped key is not reported to the caller.
int PageFileReader::readCommonKeys(const QJsonObject &e, CommonKeys *k) const
{
    jsonGetString(e, QStringLiteral("name"), &k->name);
    jsonGetString(e, QStringLiteral("text"), &k->text);
    jsonGetString(e, QStringLiteral("pressText"), &k->pressText);
    jsonGetString(e, QStringLiteral("normalColor"), &k->normalColor);
    jsonGetString(e, QStringLiteral("pressColor"), &k->pressColor);
    jsonGetString(e, QStringLiteral("normalBkColor"), &k->normalBkColor);
    jsonGetString(e, QStringLiteral("pressBkColor"), &k->pressBkColor);
    jsonGetString(e, QStringLiteral("normal_image_path"), &k->normalImagePath);
    jsonGetString(e, QStringLiteral("press_image_path"), &k->pressImagePath);
    jsonGetInt(e, QStringLiteral("x"), &k->x);
    jsonGetInt(e, QStringLiteral("y"), &k->y);
    jsonGetInt(e, QStringLiteral("w"), &k->w);
    jsonGetInt(e, QStringLiteral("h"), &k->h);
    jsonGetInt(e, QStringLiteral("fontsize"), &k->fontsize);
    jsonGetInt(e, QStringLiteral("bold"), &k->bold);
    jsonGetInt(e, QStringLiteral("direction"), &k->direction);
    // Scaling comes before the limits because those are in screen pixels. The font size is not
    // scaled, only limited.
    k->x = scaleX(k->x);
    k->w = scaleX(k->w);
    k->y = scaleY(k->y);
    k->h = scaleY(k->h);
    // A control lies on the screen and is no larger than it; its text fits in its height.
    const int screenW = screenWidth();
    const int screenH = screenHeight();
    // With 1920 available and a design width of 1280, a w of 2000 scales to 3000 and is cut to
    // 1920; a negative w becomes 0. Positions may be negative down to one screen size, which lets
    // a control start left of or above the page. The font size has no lower limit, so zero and
    // negative values pass through.
    bool wasCut = cut(&k->w, 0, screenW);
    // The |= operator does not short-circuit, so each later cut() runs even after an earlier one
    // has changed something.
    wasCut |= cut(&k->h, 0, screenH);
    wasCut |= cut(&k->x, -screenW, screenW);
    wasCut |= cut(&k->y, -screenH, screenH);
    wasCut |= cut(&k->fontsize, std::numeric_limits<int>::min(), screenH);
    if (wasCut)
        reportCut(e, "rectangle or font size");
    // This also applies to a starting path left by the caller: it is reduced to its file name and
    // placed in the page folder.
    k->normalImagePath = resolveImagePath(k->normalImagePath);
    k->pressImagePath = resolveImagePath(k->pressImagePath);
    return 0;
}

// Shared by the style families: the prefix is put before each key, so "item_" reads
// "item_normalColor" and so on. Colours are passed on as text, while pictures are resolved to the
// page folder.
int PageFileReader::readStyle(const QJsonObject &e, const QString &prefix, StyleKeys *k) const
{
    jsonGetString(e, prefix + QStringLiteral("normalColor"), &k->normalColor);
    jsonGetString(e, prefix + QStringLiteral("pressColor"), &k->pressColor);
    jsonGetString(e, prefix + QStringLiteral("normalBkColor"), &k->normalBkColor);
    jsonGetString(e, prefix + QStringLiteral("pressBkColor"), &k->pressBkColor);
    jsonGetString(e, prefix + QStringLiteral("normal_image_path"), &k->normalImage);
    jsonGetString(e, prefix + QStringLiteral("press_image_path"), &k->pressImage);
    k->normalImage = resolveImagePath(k->normalImage);
    k->pressImage = resolveImagePath(k->pressImage);
    return 0;
}

int PageFileReader::readItemStyle(const QJsonObject &e, StyleKeys *k) const
{
    return readStyle(e, QStringLiteral("item_"), k);
}

int PageFileReader::readNextButtonStyle(const QJsonObject &e, StyleKeys *k) const
{
    return readStyle(e, QStringLiteral("next_button_"), k);
}

int PageFileReader::readPrevButtonStyle(const QJsonObject &e, StyleKeys *k) const
{
    return readStyle(e, QStringLiteral("prev_button_"), k);
}

int PageFileReader::readSearchButtonKeys(const QJsonObject &e, SearchButtonKeys *k) const
{
    jsonGetInt(e, QStringLiteral("layoutDirection"), &k->layoutDirection);
    jsonGetInt(e, QStringLiteral("btn_w"), &k->btnW);
    jsonGetString(e, QStringLiteral("ref"), &k->ref);
    jsonGetString(e, QStringLiteral("btn_text"), &k->btnText);
    // Limited from above only, so a zero or negative width reaches the caller unchanged.
    if (cut(&k->btnW, std::numeric_limits<int>::min(), screenWidth()))
        reportCut(e, "button width");
    readStyle(e, QStringLiteral("btn_"), &k->style);
    return 0;
}

int PageFileReader::readSliderKeys(const QJsonObject &e, SliderKeys *k, const QSize &control) const
{
    jsonGetInt(e, QStringLiteral("label_w"), &k->labelW);
    jsonGetInt(e, QStringLiteral("label_h"), &k->labelH);
    jsonGetInt(e, QStringLiteral("min"), &k->min);
    jsonGetInt(e, QStringLiteral("max"), &k->max);
    jsonGetInt(e, QStringLiteral("step"), &k->step);
    jsonGetInt(e, QStringLiteral("direction"), &k->direction);
    jsonGetInt(e, QStringLiteral("groove_margin_left"), &k->grooveMarginLeft);
    jsonGetInt(e, QStringLiteral("groove_margin_right"), &k->grooveMarginRight);
    jsonGetInt(e, QStringLiteral("groove_margin_top"), &k->grooveMarginTop);
    jsonGetInt(e, QStringLiteral("groove_margin_bottom"), &k->grooveMarginBottom);
    jsonGetInt(e, QStringLiteral("thumb_w"), &k->thumbW);
    jsonGetInt(e, QStringLiteral("thumb_h"), &k->thumbH);
    jsonGetInt(e, QStringLiteral("thumb_press_w"), &k->thumbPressW);
    jsonGetInt(e, QStringLiteral("thumb_press_h"), &k->thumbPressH);
    jsonGetString(e, QStringLiteral("normal_groove_pic"), &k->normalGroovePic);
    jsonGetString(e, QStringLiteral("active_groove_pic"), &k->activeGroovePic);
    jsonGetString(e, QStringLiteral("normal_thumb_pic"), &k->normalThumbPic);
    jsonGetString(e, QStringLiteral("active_thumb_pic"), &k->activeThumbPic);
    // Margins and thumb sizes are scaled first because the control size they are later compared
    // with is already in screen pixels.
    k->grooveMarginLeft = scaleX(k->grooveMarginLeft);
    k->grooveMarginRight = scaleX(k->grooveMarginRight);
    k->grooveMarginTop = scaleY(k->grooveMarginTop);
    k->grooveMarginBottom = scaleY(k->grooveMarginBottom);
    k->thumbW = scaleX(k->thumbW);
    k->thumbPressW = scaleX(k->thumbPressW);
    k->thumbH = scaleY(k->thumbH);
    k->thumbPressH = scaleY(k->thumbPressH);
    // The groove and the thumb are drawn inside the slider, their pictures scaled to
    // them; the value label floats on the page.
    const int w = qMax(control.width(), 0);
    const int h = qMax(control.height(), 0);
    bool wasCut = false;
    // The list holds pointers, so cut() changes the fields themselves. In a slider 300 wide, a
    // thumb scaled to 375 is cut to 300.
    for (int *value : {&k->grooveMarginLeft, &k->grooveMarginRight, &k->thumbW, &k->thumbPressW})
        wasCut |= cut(value, 0, w);
    for (int *value : {&k->grooveMarginTop, &k->grooveMarginBottom, &k->thumbH, &k->thumbPressH})
        wasCut |= cut(value, 0, h);
    wasCut |= cut(&k->labelW, 0, screenWidth());
    wasCut |= cut(&k->labelH, 0, screenHeight());
    if (wasCut)
        reportCut(e, "slider sizes");
    k->normalGroovePic = resolveImagePath(k->normalGroovePic);
    k->activeGroovePic = resolveImagePath(k->activeGroovePic);
    k->normalThumbPic = resolveImagePath(k->normalThumbPic);
    k->activeThumbPic = resolveImagePath(k->activeThumbPic);
    return 0;
}

int PageFileReader::screenWidth() const
{
    // An available size of 0 or less would otherwise cut every control to nothing.
    return m_availW > 0 ? m_availW : 3840;
}

int PageFileReader::screenHeight() const
{
    return m_availH > 0 ? m_availH : 2160;
}

bool PageFileReader::cut(int *value, int low, int high)
{
    // Requires low <= high, which callers ensure by passing positive screen sizes or a control
    // size raised to at least 0.
    const int kept = qBound(low, *value, high);
    if (kept == *value)
        return false;
    *value = kept;
    return true;
}

void PageFileReader::reportCut(const QJsonObject &element, const char *what) const
{
    const QJsonValue name = element.value(QStringLiteral("name"));
    // The name comes from the page file, so at most 64 characters of it enter the log; a name that
    // is not a string shows as empty quotes.
    qWarning().noquote().nospace() << "page file " << m_path << ", control \""
                                   << (name.isString() ? name.toString().left(64) : QString()) << "\": " << what
                                   << " cut to the control or the screen";
}

// Fills both lists in one pass, with keys[i] and lists[i] belonging together. Commands are
// appended, so entries already in the caller's lists stay, and a missing array leaves its list
// untouched.
int PageFileReader::readCmdLists(const QJsonObject &element, QVector<CmdMessage> *onList,
                                 QVector<CmdMessage> *offList)
{
    const QString keys[2] = {QStringLiteral("on_cmd_data_list"), QStringLiteral("off_cmd_data_list")};
    QVector<CmdMessage> *lists[2] = {onList, offList};
    for (int i = 0; i < 2; ++i) {
        const QJsonValue member = element.value(keys[i]);
        if (!member.isArray())
            continue;
        const QJsonArray array = member.toArray();
        for (const QJsonValue &value : array) {
            if (!value.isObject())
                continue;
            const QJsonObject cmd = value.toObject();
            // A command lacking one of these five keys, or holding it with another JSON type, is
            // skipped alone; the commands after it are still read.
            if (!cmd.value(QStringLiteral("ip")).isString()
                || !cmd.value(QStringLiteral("data")).isString()
                || !cmd.value(QStringLiteral("protocol")).isDouble()
                || !cmd.value(QStringLiteral("port")).isDouble()
                || !cmd.value(QStringLiteral("ms")).isDouble())
                continue;
            CmdMessage msg;
            jsonGetInt(cmd, QStringLiteral("protocol"), &msg.protocol);
            jsonGetInt(cmd, QStringLiteral("port"), &msg.port);
            jsonGetInt(cmd, QStringLiteral("ms"), &msg.delay);
            setTextField(msg.ip, cmd.value(QStringLiteral("ip")).toString().toUtf8());
            const QString data = cmd.value(QStringLiteral("data")).toString();
            // The type is optional and starts as text. Only 0 selects hexadecimal conversion;
            // other values send the text's UTF-8 bytes, so "OK" becomes the bytes 4F 4B.
            int dataType = 1;
            jsonGetInt(cmd, QStringLiteral("data_type"), &dataType);
            msg.data = dataType == 0 ? hexStringToByteArray(data) : data.toUtf8();
            // Taken after the conversion, so it counts bytes and not characters: "é" as text has
            // length 2.
            msg.length = msg.data.size();
            lists[i]->append(msg);
        }
    }
    return 0;
}

int PageFileReader::readGridLayout(const QJsonObject &element, int *standard, int *gridmode,
                                   int *row, int *col, int *tw, int *th, int *walltype,
                                   QVector<QRect> *rects)
{
    *standard = 1;
    // By now standard is 1 even if the layout is missing; the other outputs then keep the caller's
    // values.
    const QJsonValue member = element.value(QStringLiteral("grid_layout"));
    if (!member.isObject())
        return 0;
    const QJsonObject grid = member.toObject();
    jsonGetInt(grid, QStringLiteral("standard"), standard);
    jsonGetInt(grid, QStringLiteral("gridmode"), gridmode);
    jsonGetInt(grid, QStringLiteral("row"), row);
    jsonGetInt(grid, QStringLiteral("col"), col);
    jsonGetInt(grid, QStringLiteral("tw"), tw);
    jsonGetInt(grid, QStringLiteral("th"), th);
    jsonGetInt(grid, QStringLiteral("walltype"), walltype);
    jsonGetRectList(grid, QStringLiteral("rect"), rects);
    return 0;
}

// Appends one mark per object in the array. Being static, it has no access to the page scaling, so
// positions and sizes stay in the file's own units.
int PageFileReader::readMarkList(const QJsonObject &element, QVector<MarkInfo> *marks)
{
    const QJsonValue member = element.value(QStringLiteral("mark_list"));
    if (!member.isArray())
        return 0;
    const QJsonArray array = member.toArray();
    for (const QJsonValue &value : array) {
        if (!value.isObject())
            continue;
        const QJsonObject m = value.toObject();
        // A fresh value-initialised mark for each entry keeps one entry's values from leaking into
        // the next when keys are missing.
        MarkInfo mark{};
        QString text;
        jsonGetString(m, QStringLiteral("text"), &text);
        setTextField(mark.text, text.toUtf8());
        // The fallback applies only to a numeric font: 0 or -3 becomes 12, while a missing key
        // leaves the mark's starting value.
        if (m.value(QStringLiteral("font")).isDouble()) {
            jsonGetInt(m, QStringLiteral("font"), &mark.font);
            if (mark.font < 1)
                mark.font = 12;
        }
        jsonGetInt(m, QStringLiteral("x"), &mark.x);
        jsonGetInt(m, QStringLiteral("y"), &mark.y);
        // A negative position moves to the left or top edge; width and height are not limited
        // here.
        mark.x = qMax(mark.x, 0);
        mark.y = qMax(mark.y, 0);
        jsonGetInt(m, QStringLiteral("h"), &mark.h);
        jsonGetInt(m, QStringLiteral("w"), &mark.w);
        QString fcolor, bcolor;
        jsonGetString(m, QStringLiteral("fcolor"), &fcolor);
        jsonGetString(m, QStringLiteral("bcolor"), &bcolor);
        setTextField(mark.fcolor, fcolor.toUtf8());
        setTextField(mark.bcolor, bcolor.toUtf8());
        marks->append(mark);
    }
    return 0;
}
