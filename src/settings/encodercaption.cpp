/*
 * Turns a caption's form values into the bytes an encoder is sent, and keeps those values between
 * sessions. The two checks come in order: the form before anything is drawn, then the finished
 * picture against the frame. From an accepted picture the size, position and file name functions
 * derive what each channel needs, and the request functions wrap it for the wire. Apart from
 * these, the font list is read from a text file with every path held to its folder, and the
 * settings live in a JSON object with one entry per key. No state is kept between calls.
 */
#include "settings/encodercaption.h"

#include "net/filetcpthread.h"
#include "net/netmsgheader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>
#include <QTextStream>
#include <QtDebug>
#include <QtEndian>

#include <cstring>

namespace EncoderCaption {

namespace {

// Translated in the dialog's context, where the list shows them.
const char *const kFontNames[] = {
    QT_TRANSLATE_NOOP("EncodeSetFontDlg", "微软雅黑"), QT_TRANSLATE_NOOP("EncodeSetFontDlg", "楷体"),
    QT_TRANSLATE_NOOP("EncodeSetFontDlg", "仿宋"),     QT_TRANSLATE_NOOP("EncodeSetFontDlg", "行楷"),
    QT_TRANSLATE_NOOP("EncodeSetFontDlg", "Courier New"),
};

// Control request layout.
constexpr int kCtrlKindOffset = 20;
constexpr quint32 kCtrlKind = 3;
// The two text fields fill the space up to the action without a gap: 24 + 64 = 88 and 88 + 64 =
// 152.
constexpr int kCtrlIpOffset = 24;
constexpr int kCtrlMacOffset = 88;
constexpr int kCtrlTextSize = 64;
constexpr int kCtrlActionOffset = 152;

// The text after a line's last ':', white space simplified.
QString iniValue(const QString &line)
{
    // Without a ':' lastIndexOf gives -1, so mid starts at 0 and the whole line is the value.
    return line.mid(line.lastIndexOf(QLatin1Char(':')) + 1).simplified();
}

} // namespace

// The fallback 0 means different things to checkForm: "12a" as a font width fails the minimum of
// 16, but as a coordinate it is accepted as position 0. A number too large for int also ends up as
// 0.
int fieldValue(const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? value : 0;
}

Check checkForm(const QString &text, int fontWidth, int fontHeight, int x, int y)
{
    if (text.isEmpty() || fontWidth < kMinFont || fontWidth > kMaxFont || fontHeight < kMinFont
        || fontHeight > kMaxFont || x < 0 || y < 0)
        return Check::BadForm;
    return Check::Ok;
}

Check checkRendered(const QSize &picture, int x, int y)
{
    // Size is tested first, so BadPosition means the picture would fit somewhere else. A picture
    // 1000 wide fits at x = 280, but at x = 300 it reaches 1300 and is refused.
    if (picture.width() > kMaxWidth || picture.height() > kMaxHeight)
        return Check::TooLong;
    // 64-bit sums: a huge position must not wrap into an accepted one.
    if (qint64(picture.width()) + x > kMaxWidth || qint64(picture.height()) + y > kMaxHeight)
        return Check::BadPosition;
    return Check::Ok;
}

QSize channelSize(int channel, const QSize &picture)
{
    // The products are formed in 64 bits and before the division, which would otherwise lose the
    // fraction early. A 300 x 40 picture becomes 200 x 26 for channel 1 (100 and 13, doubled) and
    // 112 x 20 for channel 2 (56 and 10, doubled).
    const qint64 w = picture.width();
    const qint64 h = picture.height();
    switch (channel) {
    case 1:
        return QSize(int(w * 1280 / 3840 * 2), int(h * 720 / 2160 * 2));
    case 2:
        return QSize(int(w * 720 / 3840 * 2), int(h * 576 / 2160 * 2));
    default:
        return picture;
    }
}

QPoint channelPosition(int channel, const QPoint &position)
{
    // Uses the same factors as channelSize, so caption and position shrink together; change them
    // in both places. Position 20,20 becomes 12,12 for channel 1 and 6,10 for channel 2.
    const qint64 x = position.x();
    const qint64 y = position.y();
    switch (channel) {
    case 1:
        return QPoint(int(x * 1280 / 3840 * 2), int(y * 720 / 2160 * 2));
    case 2:
        return QPoint(int(x * 720 / 3840 * 2), int(y * 576 / 2160 * 2));
    default:
        return position;
    }
}

QByteArray infoText(const QPoint &position, const QSize &picture)
{
    return QStringLiteral("%1,%2,%3,%4")
        .arg(position.x())
        .arg(position.y())
        .arg(picture.width())
        .arg(picture.height())
        .toLatin1();
}

QString textFileName(int channel)
{
    return QStringLiteral("ch%1osdtext.bin").arg(channel);
}

QString infoFileName(int channel)
{
    return QStringLiteral("ch%1osdinfo.txt").arg(channel);
}

QByteArray uploadRequest(const QString &fileName, const QByteArray &content)
{
    // The size given to the header counts the content alone, without the header itself.
    return FileMsgHeader::encode(FileMsgHeader::kCmdCaption, fileName.toUtf8(), quint32(content.size())) + content;
}

QByteArray controlRequest(quint16 action)
{
    // The block starts zeroed, which supplies the text fields' end and padding as well as the last
    // four bytes, 154 to 157, that nothing below writes.
    char block[kControlSize] = {};
    const QByteArray head = NetMsgHeader::encode(FileMsgHeader::kCmdCaption, kControlSize - NetMsgHeader::kSize);
    std::memcpy(block, head.constData(), NetMsgHeader::kSize);
    qToLittleEndian<quint32>(kCtrlKind, block + kCtrlKindOffset);
    const char ip[] = "255.255.255.255";
    const char mac[] = "FF:FF:FF:FF:FF:FF";
    static_assert(sizeof ip < kCtrlTextSize && sizeof mac < kCtrlTextSize, "fields keep a zero end");
    // The terminator is left out of the copy; the zeroed block already has one, and the assertion
    // above makes sure there is room for it.
    std::memcpy(block + kCtrlIpOffset, ip, sizeof ip - 1);
    std::memcpy(block + kCtrlMacOffset, mac, sizeof mac - 1);
    qToLittleEndian<quint16>(action, block + kCtrlActionOffset);
    return QByteArray(block, kControlSize);
}

QVector<QString> knownFontNames()
{
    QVector<QString> names;
    for (const char *name : kFontNames)
        names << QString::fromUtf8(name);
    return names;
}

bool fontFileAllowed(const QString &folder, const QString &fileName)
{
    if (fileName.isEmpty() || fileName.contains(QLatin1Char('\\')) || QDir::isAbsolutePath(fileName))
        return false;
    for (const QChar c : fileName) {
        if (c.category() == QChar::Other_Control)
            return false;
    }
    // Only a whole path part equal to ".." is refused, so a name such as "a..b.ttf" passes.
    if (fileName.split(QLatin1Char('/')).contains(QStringLiteral("..")))
        return false;
    // A canonical path has its links resolved and is empty when the folder does not exist, so a
    // missing folder refuses the file.
    const QString root = QFileInfo(folder).canonicalFilePath();
    const QString parent = QFileInfo(QDir(folder).filePath(fileName)).absoluteDir().canonicalPath();
    if (root.isEmpty() || parent.isEmpty())
        return false;
    // The added '/' keeps a sibling out: with root "/data/fonts", the parent "/data/fonts2" shares
    // the prefix but not the slash.
    return parent == root || parent.startsWith(root + QLatin1Char('/'));
}

QVector<FontEntry> parseFontList(const QByteArray &ini, const QString &folder)
{
    QVector<FontEntry> entries;
    const QVector<QString> known = knownFontNames();
    QString text = QString::fromUtf8(ini);
    QTextStream stream(&text, QIODevice::ReadOnly);
    while (!stream.atEnd()) {
        const QString name = iniValue(stream.readLine());
        // A name on the last line has no file line after it and is dropped. Lines are paired
        // purely by position, so a blank line counts as one and shifts the pairs after it.
        if (stream.atEnd())
            break;
        const QString file = iniValue(stream.readLine());
        if (!known.contains(name))
            continue;
        if (!fontFileAllowed(folder, file)) {
            // Percent encoding keeps control characters in a refused name from reaching the log as
            // they are.
            qWarning().noquote() << "font.ini: refused font file" << file.toUtf8().toPercentEncoding("/.-_ ");
            continue;
        }
        // Plain concatenation, so folder has to end with '/'.
        const QString path = folder + file;
        if (!QFileInfo(path).isFile())
            continue;
        entries.append({name, path});
    }
    return entries;
}

QString colorText(const QColor &color)
{
    // Alpha comes first, the order in which QColor reads a nine-character name back; opaque red is
    // "#FFFF0000".
    return QString::asprintf("#%02X%02X%02X%02X", color.alpha(), color.red(), color.green(), color.blue());
}

QJsonObject makeOsdEntry(const Settings &settings)
{
    QJsonObject entry;
    entry.insert(QStringLiteral("text"), settings.text);
    entry.insert(QStringLiteral("fontIndex"), settings.fontIndex);
    entry.insert(QStringLiteral("x"), settings.x);
    entry.insert(QStringLiteral("y"), settings.y);
    entry.insert(QStringLiteral("width"), settings.width);
    entry.insert(QStringLiteral("height"), settings.height);
    entry.insert(QStringLiteral("frontClr"), colorText(settings.textColor));
    entry.insert(QStringLiteral("bgClr"), colorText(settings.bgColor));
    return entry;
}

bool loadSettings(const QString &file, const QString &key, Settings *out)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const QJsonDocument doc = QJsonDocument::fromJson(in.readAll());
    if (!doc.isObject() || !doc.object().contains(key))
        return false;
    const QJsonValue value = doc.object().value(key);
    // The key exists but holds no object: the caller gets true with its own values untouched.
    if (!value.isObject())
        return true;
    const QJsonObject o = value.toObject();
    out->text = o.value(QStringLiteral("text")).toString();
    out->fontIndex = o.value(QStringLiteral("fontIndex")).toInt();
    out->x = o.value(QStringLiteral("x")).toInt();
    out->y = o.value(QStringLiteral("y")).toInt();
    out->width = o.value(QStringLiteral("width")).toInt();
    out->height = o.value(QStringLiteral("height")).toInt();
    // A colour that does not parse keeps the default rather than turning black.
    const QColor text(o.value(QStringLiteral("frontClr")).toString());
    if (text.isValid())
        out->textColor = text;
    const QColor bg(o.value(QStringLiteral("bgClr")).toString());
    if (bg.isValid())
        out->bgColor = bg;
    return true;
}

bool saveSettings(const QString &file, const QString &key, const Settings &settings)
{
    QJsonDocument doc;
    {
        QFile in(file);
        if (in.open(QIODevice::ReadOnly))
            doc = QJsonDocument::fromJson(in.readAll());
    }
    // A document is null when the file is absent, empty or not valid JSON. A valid array is not
    // null and is refused by the next test, which leaves that file alone.
    if (doc.isNull())
        doc = QJsonDocument(QJsonObject());
    if (!doc.isObject())
        return false;
    // Working on the whole root object keeps the entries of the other keys.
    QJsonObject root = doc.object();
    root.remove(key);
    root.insert(key, makeOsdEntry(settings));
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    out.write(QJsonDocument(root).toJson(QJsonDocument::Indented));
    // commit also reports an earlier failed write, so the result of write needs no test of its
    // own.
    return out.commit();
}

} // namespace EncoderCaption
