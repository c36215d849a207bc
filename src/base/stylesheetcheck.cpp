// The check of a style sheet others can replace: read as Qt's parser reads it, the sizes
// it gives widgets bounded by the screen, and the pictures it names copied anew.
#include "base/picturecheck.h"

#include "base/logtext.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QImageWriter>
#include <QRegularExpression>
#include <QtDebug>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

// Where Qt could read the sheet otherwise than the check below, or empty. Qt's scanner
// decodes escapes ("\75rl(", "u\rl(", "\url(") before it looks for url(, so any backslash
// could spell one; and a qproperty- declaration sets any widget property, rich text that
// names a picture or a whole nested sheet included. The shipped sheet holds neither.
QString unreadableBy(const QString &sheet)
{
    int at = sheet.indexOf(QLatin1Char('\\'));
    if (at >= 0)
        return QStringLiteral("a backslash escape at character %1").arg(at);
    at = sheet.indexOf(QLatin1String("qproperty-"), 0, Qt::CaseInsensitive);
    if (at >= 0)
        return QStringLiteral("a qproperty- declaration at character %1").arg(at);
    return QString();
}

// The text with every match of pattern made spaces, so positions stay.
QString blanked(QString text, const QRegularExpression &pattern)
{
    auto matches = pattern.globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        text.replace(match.capturedStart(), match.capturedLength(), QString(match.capturedLength(), QLatin1Char(' ')));
    }
    return text;
}

// Properties whose lengths Qt gives every widget a rule styles, or that make its contents
// larger: sizes, fonts, margins, paddings, borders, outlines, spacings and sub-control
// offsets. Qt takes property names in any case.
bool isSizeProperty(const QString &name)
{
    static const QRegularExpression sized(QStringLiteral("^(?:(?:min-|max-)?(?:width|height)|font|font-size|spacing|"
                                                         "icon-size|left|right|top|bottom|"
                                                         "(?:margin|padding|border|outline)(?:-[a-z-]*)?)$"));
    return sized.match(name).hasMatch();
}

// The first length a declaration gives past the screen, or empty. Lengths are read as Qt's
// scanner and value reader read them: a number ([0-9]*.[0-9]+, an exponent reaching it
// through the unit's name, as "1.6e4px"), its unit attached in any case (px or none:
// pixels; pt: a 96-dpi point; em, ex: a font's height, taken as 1.5 times the sheet's
// largest font and at least 48 pixels; %: nothing; any other: pixels), a sign ignored, a
// number standing apart from its unit ("16000 px") taken as pixels, as Qt does. Comments
// are white space, colours and ids (#...) and url() hold no lengths.
QString oversizedIn(const QString &sheet, const QSize &screen)
{
    static const QRegularExpression comment(QStringLiteral(R"(/\*.*?(?:\*/|$))"),
                                            QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression hash(QStringLiteral("#[-A-Za-z0-9_]*"));
    static const QRegularExpression url(QStringLiteral(R"(url\([^)]*\)?)"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression declaration(QStringLiteral(R"(^\s*([-A-Za-z0-9_]+)\s*:)"));
    static const QRegularExpression number(
        QStringLiteral(R"((?<![A-Za-z0-9_.])([0-9]*\.?[0-9]+(?:[eE][+-]?[0-9]+)?)([A-Za-z%]*))"));
    const QString text = blanked(blanked(blanked(sheet, comment), hash), url);

    struct Declared
    {
        QString name;
        int valueAt;
        QString value;
    };
    QVector<Declared> declared;
    int from = 0;
    for (int i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text.at(i) != QLatin1Char(';') && text.at(i) != QLatin1Char('{')
            && text.at(i) != QLatin1Char('}'))
            continue;
        const QString piece = text.mid(from, i - from);
        const QRegularExpressionMatch match = declaration.match(piece);
        if (match.hasMatch() && isSizeProperty(match.captured(1).toLower()))
            declared.append({match.captured(1).toLower(), from + match.capturedEnd(), piece.mid(match.capturedEnd())});
        from = i + 1;
    }

    const auto lengths = [&](const Declared &d, const std::function<bool(double, int, const QString &)> &each) {
        auto numbers = number.globalMatch(d.value);
        while (numbers.hasNext()) {
            const QRegularExpressionMatch match = numbers.next();
            const QString unit = match.captured(2).toLower();
            const double value = std::fabs(match.captured(1).toDouble());
            double pixels = value;
            if (unit == QLatin1String("pt"))
                pixels = value * 96 / 72;
            else if (unit == QLatin1String("%"))
                pixels = 0;
            if (!each(pixels, d.valueAt + match.capturedStart(), unit))
                return false;
        }
        return true;
    };
    double largestFont = 32;
    for (const Declared &d : declared) {
        if (d.name.startsWith(QLatin1String("font")))
            lengths(d, [&](double pixels, int, const QString &unit) {
                if (unit != QLatin1String("em") && unit != QLatin1String("ex"))
                    largestFont = std::max(largestFont, pixels);
                return true;
            });
    }
    const double em = 1.5 * largestFont;
    for (const Declared &d : declared) {
        const int bound = d.name.endsWith(QLatin1String("width")) && !d.name.startsWith(QLatin1String("border"))
                              ? screen.width()
                          : d.name.endsWith(QLatin1String("height")) ? screen.height()
                                                                      : std::min(screen.width(), screen.height());
        QString found;
        lengths(d, [&](double pixels, int at, const QString &unit) {
            if (unit == QLatin1String("em") || unit == QLatin1String("ex"))
                pixels *= em;
            if (!(pixels > bound))
                return true;
            found = QStringLiteral("%1 %2 at character %3, larger than the screen's %4 x %5")
                        .arg(d.name)
                        .arg(d.value.simplified())
                        .arg(at)
                        .arg(screen.width())
                        .arg(screen.height());
            return false;
        });
        if (!found.isEmpty())
            return found;
    }
    return QString();
}

// The picture as an 8-bit PNG written from its pixels alone: no text, no chunk of the
// file it came from.
QByteArray plainPng(const QImage &decoded)
{
    const QImage pixels =
        decoded.convertToFormat(decoded.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    // A picture made over the pixels carries none of the decoded one's texts.
    const QImage bare(pixels.constBits(), pixels.width(), pixels.height(), int(pixels.bytesPerLine()), pixels.format());
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    return writer.write(bare) ? png : QByteArray();
}

// The url() a sheet names each distinct picture file by: a checked copy or url(). Each
// file is looked at once however often the sheet names it.
class SheetPictures
{
public:
    SheetPictures(const QString &folder, const QSize &screen) : m_folder(folder), m_screen(screen) {}

    QString urlFor(const QString &name)
    {
        const QFileInfo info(name);
        const QString key = info.canonicalFilePath().isEmpty() ? name : info.canonicalFilePath();
        auto known = m_urls.constFind(key);
        if (known != m_urls.constEnd())
            return *known;
        const QString url = copied(name);
        m_urls.insert(key, url);
        return url;
    }

    // One line for the pictures the byte bound left out.
    void logCut() const
    {
        if (m_cut > 0)
            qWarning().noquote()
                << QStringLiteral("style sheet pictures not shown, past the %1 bytes one sheet may copy: %2, the first")
                       .arg(StyleSheetLimits::kMaxPictureBytes)
                       .arg(m_cut)
                << escapedForLog(m_firstCut.toUtf8());
    }

private:
    QString copied(const QString &name)
    {
        const QString none = QStringLiteral("url()");
        // A name the copy could not be quoted with would not name it.
        if (m_folder.isEmpty() || m_folder.contains(QRegularExpression(QStringLiteral("[\"\\\\\\n\\r\\f]"))))
            return none;
        const QString copy = QDir(m_folder).filePath(QStringLiteral("sheet_picture_%1.png").arg(m_count++));
        QFile::remove(copy);
        // Checked by its header first, so no picture larger than the screen is decoded;
        // then written anew from the pixels of the bytes checked, so what Qt decodes at
        // every widget is what the client wrote.
        const QString refusal = QStringLiteral("style sheet picture not shown");
        const CheckedPictureFile file = checkedPictureFile(name, refusal);
        if (!file.isValid())
            return none;
        const QSize size = file.size();
        if (qint64(size.width()) * size.height() > qint64(m_screen.width()) * m_screen.height()) {
            logPictureRefusal(refusal,
                              QStringLiteral("its %1 x %2 pixels are more than the screen's %3 x %4")
                                  .arg(size.width())
                                  .arg(size.height())
                                  .arg(m_screen.width())
                                  .arg(m_screen.height()),
                              name);
            return none;
        }
        const QByteArray png = plainPng(file.decode());
        if (png.isEmpty())
            return none;
        if (m_bytes + png.size() > StyleSheetLimits::kMaxPictureBytes) {
            if (m_cut++ == 0)
                m_firstCut = name;
            return none;
        }
        QFile out(copy);
        if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly) || out.write(png) != png.size() || !out.flush()) {
            out.remove();
            return none;
        }
        m_bytes += png.size();
        return QStringLiteral("url(\"%1\")").arg(copy);
    }

    QString m_folder;
    QSize m_screen;
    QHash<QString, QString> m_urls;
    int m_count = 0;
    qint64 m_bytes = 0;
    int m_cut = 0;
    QString m_firstCut;
};

} // namespace

QString checkedStyleSheet(const QString &sheet, const QString &copyFolder, const QSize &screen)
{
    QString unreadable = unreadableBy(sheet);
    if (unreadable.isEmpty())
        unreadable = oversizedIn(sheet, screen);
    if (!unreadable.isEmpty()) {
        qWarning().noquote() << QStringLiteral("style sheet not applied, it holds %1").arg(unreadable);
        return QString();
    }
    // Every url( in any case, wherever it stands (a string or a comment too): each is
    // rewritten, or the sheet is not applied, so Qt never reads a name this did not check.
    static const QRegularExpression url(QStringLiteral(R"re(url\(\s*(?:"([^"]*)"|'([^']*)'|([^)\s"']*))\s*\))re"),
                                        QRegularExpression::CaseInsensitiveOption);
    SheetPictures pictures(copyFolder, screen);
    QString out = QLatin1String("");
    int from = 0;
    for (int at = sheet.indexOf(QLatin1String("url("), 0, Qt::CaseInsensitive); at >= 0;
         at = sheet.indexOf(QLatin1String("url("), from, Qt::CaseInsensitive)) {
        const QRegularExpressionMatch match =
            url.match(sheet, at, QRegularExpression::NormalMatch, QRegularExpression::AnchoredMatchOption);
        if (!match.hasMatch()) {
            qWarning().noquote()
                << QStringLiteral("style sheet not applied, it holds a url( not read here at character %1").arg(at);
            return QString();
        }
        out += sheet.midRef(from, at - from);
        from = match.capturedEnd();
        QString name;
        for (int group = 1; group <= 3 && name.isEmpty(); ++group)
            name = match.captured(group);
        if (name.isEmpty())
            out += QStringLiteral("url()");
        else if (name.startsWith(QLatin1String(":/")))
            out += match.captured(0);
        else
            out += pictures.urlFor(name);
    }
    out += sheet.midRef(from);
    pictures.logCut();
    return out;
}
