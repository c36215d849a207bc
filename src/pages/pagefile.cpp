#include "pages/pagefile.h"

#include "pages/controltype.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>
#include <cstring>

namespace {

// A number member as an int (truncated, kept in range); other members leave *value.
void readInt(const QJsonObject &obj, const QString &key, int *value)
{
    const QJsonValue v = obj.value(key);
    if (!v.isDouble())
        return;
    const double d = v.toDouble();
    if (std::isnan(d))
        return;
    *value = d >= 2147483647.0 ? 2147483647 : (d <= -2147483648.0 ? int(-2147483647 - 1) : int(d));
}

void readString(const QJsonObject &obj, const QString &key, QString *value)
{
    const QJsonValue v = obj.value(key);
    if (v.isString())
        *value = v.toString();
}

// Hexadecimal byte tokens separated by blanks; tokens that do not parse are skipped.
QByteArray hexTextToBytes(const QString &text)
{
    QByteArray out;
    const QStringList tokens = text.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &token : tokens) {
        bool ok = false;
        const uint value = token.toUInt(&ok, 16);
        if (ok)
            out.append(char(value & 0xFF));
    }
    return out;
}

// Copies at most size - 1 bytes of text into a zero-filled field.
template <size_t N>
void copyText(char (&field)[N], const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::memset(field, 0, N);
    std::memcpy(field, bytes.constData(), size_t(qMin(bytes.size(), int(N) - 1)));
}

} // namespace

const char *const PageFileReader::kDefaultBackground = "./Resources/data/assets/img/main_bg.jpg";

PageFileReader::PageFileReader(int availWidth, int availHeight)
    : m_availW(availWidth), m_availH(availHeight), m_designW(availWidth), m_designH(availHeight)
{
}

bool PageFileReader::load(const QString &path, QVector<QJsonObject> *elements)
{
    QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        return false;
    m_pageFolder = info.absolutePath();

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || doc.isNull()) {
        qDebug() << error.errorString();
        return false;
    }
    if (!doc.isObject())
        return false;
    const QJsonValue control = doc.object().value(QStringLiteral("Control"));
    if (!control.isArray())
        return false;

    const QJsonArray array = control.toArray();
    for (const QJsonValue &value : array) {
        if (!value.isObject())
            continue;
        const QJsonObject element = value.toObject();
        const QJsonValue type = element.value(QStringLiteral("type"));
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
        readInt(element, QStringLiteral("w"), &value);
        m_designW = value <= 640 ? m_availW : value;
    }
    const QJsonValue h = element.value(QStringLiteral("h"));
    if (h.isDouble()) {
        int value = 0;
        readInt(element, QStringLiteral("h"), &value);
        m_designH = value <= 320 ? m_availH : value;
    }
    readString(element, QStringLiteral("normalBkColor"), &m_bgColor);
    const QJsonValue picture = element.value(QStringLiteral("normal_image_path"));
    if (picture.isString()) {
        m_bgPath = resolveImagePath(picture.toString());
        m_bgLoadPath = m_bgPath;
    }
    if (m_bgColor.isEmpty() && m_bgPath.isEmpty())
        m_bgLoadPath = QString::fromLatin1(kDefaultBackground);
}

int PageFileReader::scaleX(int value) const
{
    if (m_designW <= 0)
        return value;
    return int(qint64(value) * m_availW / m_designW);
}

int PageFileReader::scaleY(int value) const
{
    if (m_designH <= 0)
        return value;
    return int(qint64(value) * m_availH / m_designH);
}

QString PageFileReader::fileNamePart(const QString &text)
{
    const int cut = qMax(text.lastIndexOf(QLatin1Char('/')), text.lastIndexOf(QLatin1Char('\\')));
    return cut < 0 ? text : text.mid(cut + 1);
}

QString PageFileReader::resolveImagePath(const QString &text) const
{
    if (text.isEmpty())
        return QString();
    return m_pageFolder + QLatin1Char('/') + fileNamePart(text);
}

int PageFileReader::readCommonKeys(const QJsonObject &e, CommonKeys *k) const
{
    readString(e, QStringLiteral("name"), &k->name);
    readString(e, QStringLiteral("text"), &k->text);
    readString(e, QStringLiteral("pressText"), &k->pressText);
    readString(e, QStringLiteral("normalColor"), &k->normalColor);
    readString(e, QStringLiteral("pressColor"), &k->pressColor);
    readString(e, QStringLiteral("normalBkColor"), &k->normalBkColor);
    readString(e, QStringLiteral("pressBkColor"), &k->pressBkColor);
    readString(e, QStringLiteral("normal_image_path"), &k->normalImagePath);
    readString(e, QStringLiteral("press_image_path"), &k->pressImagePath);
    readInt(e, QStringLiteral("x"), &k->x);
    readInt(e, QStringLiteral("y"), &k->y);
    readInt(e, QStringLiteral("w"), &k->w);
    readInt(e, QStringLiteral("h"), &k->h);
    readInt(e, QStringLiteral("fontsize"), &k->fontsize);
    readInt(e, QStringLiteral("bold"), &k->bold);
    readInt(e, QStringLiteral("direction"), &k->direction);
    k->x = scaleX(k->x);
    k->w = scaleX(k->w);
    k->y = scaleY(k->y);
    k->h = scaleY(k->h);
    k->normalImagePath = resolveImagePath(k->normalImagePath);
    k->pressImagePath = resolveImagePath(k->pressImagePath);
    return 0;
}

int PageFileReader::readStyle(const QJsonObject &e, const QString &prefix, StyleKeys *k) const
{
    readString(e, prefix + QStringLiteral("normalColor"), &k->normalColor);
    readString(e, prefix + QStringLiteral("pressColor"), &k->pressColor);
    readString(e, prefix + QStringLiteral("normalBkColor"), &k->normalBkColor);
    readString(e, prefix + QStringLiteral("pressBkColor"), &k->pressBkColor);
    readString(e, prefix + QStringLiteral("normal_image_path"), &k->normalImage);
    readString(e, prefix + QStringLiteral("press_image_path"), &k->pressImage);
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
    readInt(e, QStringLiteral("layoutDirection"), &k->layoutDirection);
    readInt(e, QStringLiteral("btn_w"), &k->btnW);
    readString(e, QStringLiteral("ref"), &k->ref);
    readString(e, QStringLiteral("btn_text"), &k->btnText);
    StyleKeys style{k->normalColor, k->pressColor, k->normalBkColor,
                    k->pressBkColor, k->normalImage, k->pressImage};
    readStyle(e, QStringLiteral("btn_"), &style);
    k->normalColor = style.normalColor;
    k->pressColor = style.pressColor;
    k->normalBkColor = style.normalBkColor;
    k->pressBkColor = style.pressBkColor;
    k->normalImage = style.normalImage;
    k->pressImage = style.pressImage;
    return 0;
}

int PageFileReader::readSliderKeys(const QJsonObject &e, SliderKeys *k) const
{
    readInt(e, QStringLiteral("label_w"), &k->labelW);
    readInt(e, QStringLiteral("label_h"), &k->labelH);
    readInt(e, QStringLiteral("min"), &k->min);
    readInt(e, QStringLiteral("max"), &k->max);
    readInt(e, QStringLiteral("step"), &k->step);
    readInt(e, QStringLiteral("direction"), &k->direction);
    readInt(e, QStringLiteral("groove_margin_left"), &k->grooveMarginLeft);
    readInt(e, QStringLiteral("groove_margin_right"), &k->grooveMarginRight);
    readInt(e, QStringLiteral("groove_margin_top"), &k->grooveMarginTop);
    readInt(e, QStringLiteral("groove_margin_bottom"), &k->grooveMarginBottom);
    readInt(e, QStringLiteral("thumb_w"), &k->thumbW);
    readInt(e, QStringLiteral("thumb_h"), &k->thumbH);
    readInt(e, QStringLiteral("thumb_press_w"), &k->thumbPressW);
    readInt(e, QStringLiteral("thumb_press_h"), &k->thumbPressH);
    readString(e, QStringLiteral("normal_groove_pic"), &k->normalGroovePic);
    readString(e, QStringLiteral("active_groove_pic"), &k->activeGroovePic);
    readString(e, QStringLiteral("normal_thumb_pic"), &k->normalThumbPic);
    readString(e, QStringLiteral("active_thumb_pic"), &k->activeThumbPic);
    k->grooveMarginLeft = scaleX(k->grooveMarginLeft);
    k->grooveMarginRight = scaleX(k->grooveMarginRight);
    k->grooveMarginTop = scaleY(k->grooveMarginTop);
    k->grooveMarginBottom = scaleY(k->grooveMarginBottom);
    k->thumbW = scaleX(k->thumbW);
    k->thumbPressW = scaleX(k->thumbPressW);
    k->thumbH = scaleY(k->thumbH);
    k->thumbPressH = scaleY(k->thumbPressH);
    k->normalGroovePic = resolveImagePath(k->normalGroovePic);
    k->activeGroovePic = resolveImagePath(k->activeGroovePic);
    k->normalThumbPic = resolveImagePath(k->normalThumbPic);
    k->activeThumbPic = resolveImagePath(k->activeThumbPic);
    return 0;
}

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
            if (!cmd.value(QStringLiteral("ip")).isString()
                || !cmd.value(QStringLiteral("data")).isString()
                || !cmd.value(QStringLiteral("protocol")).isDouble()
                || !cmd.value(QStringLiteral("port")).isDouble()
                || !cmd.value(QStringLiteral("ms")).isDouble())
                continue;
            CmdMessage msg;
            readInt(cmd, QStringLiteral("protocol"), &msg.protocol);
            readInt(cmd, QStringLiteral("port"), &msg.port);
            readInt(cmd, QStringLiteral("ms"), &msg.delay);
            copyText(msg.ip, cmd.value(QStringLiteral("ip")).toString());
            const QString data = cmd.value(QStringLiteral("data")).toString();
            int dataType = 1;
            readInt(cmd, QStringLiteral("data_type"), &dataType);
            msg.data = dataType == 0 ? hexTextToBytes(data) : data.toUtf8();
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
    const QJsonValue member = element.value(QStringLiteral("grid_layout"));
    if (!member.isObject())
        return 0;
    const QJsonObject grid = member.toObject();
    readInt(grid, QStringLiteral("standard"), standard);
    readInt(grid, QStringLiteral("gridmode"), gridmode);
    readInt(grid, QStringLiteral("row"), row);
    readInt(grid, QStringLiteral("col"), col);
    readInt(grid, QStringLiteral("tw"), tw);
    readInt(grid, QStringLiteral("th"), th);
    readInt(grid, QStringLiteral("walltype"), walltype);
    const QJsonValue rectMember = grid.value(QStringLiteral("rect"));
    if (rectMember.isArray()) {
        const QJsonArray array = rectMember.toArray();
        for (const QJsonValue &value : array) {
            if (!value.isObject())
                continue;
            const QJsonObject r = value.toObject();
            int v[4] = {0, 0, 0, 0};
            const char *names[4] = {"x", "y", "w", "h"};
            for (int i = 0; i < 4; ++i) {
                int read = -1;
                readInt(r, QLatin1String(names[i]), &read);
                if (read >= 0 && r.value(QLatin1String(names[i])).isDouble())
                    v[i] = read;
            }
            rects->append(QRect(v[0], v[1], v[2], v[3]));
        }
    }
    return 0;
}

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
        MarkInfo mark;
        QString text;
        readString(m, QStringLiteral("text"), &text);
        copyText(mark.text, text);
        if (m.value(QStringLiteral("font")).isDouble()) {
            readInt(m, QStringLiteral("font"), &mark.font);
            if (mark.font < 1)
                mark.font = 12;
        }
        readInt(m, QStringLiteral("x"), &mark.x);
        readInt(m, QStringLiteral("y"), &mark.y);
        mark.x = qMax(mark.x, 0);
        mark.y = qMax(mark.y, 0);
        readInt(m, QStringLiteral("h"), &mark.h);
        readInt(m, QStringLiteral("w"), &mark.w);
        QString fcolor, bcolor;
        readString(m, QStringLiteral("fcolor"), &fcolor);
        readString(m, QStringLiteral("bcolor"), &bcolor);
        copyText(mark.fcolor, fcolor);
        copyText(mark.bcolor, bcolor);
        marks->append(mark);
    }
    return 0;
}
