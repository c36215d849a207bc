// The check of a style sheet others can replace: read as Qt's parser reads it, the sizes
// it gives widgets bounded by the screen, and the pictures it names copied anew.
#include "base/picturecheck.h"

#include "base/logtext.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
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

// One term of a declaration's value as Qt's scanner and parser make it: a number, a
// percentage (its sign dropped), a number with a unit, a name, a string (its quotes
// dropped), or anything else (an operator, a function, a colour), which holds no length.
// The text of the first four is what Qt's length reader reads.
struct Term
{
    enum Kind { Number, Percentage, Dimension, Name, String, Other } kind = Other;
    QString text;
    int at = 0;
};

bool isNameStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_') || c.unicode() > 0x7F;
}

bool isNameChar(QChar c)
{
    return isNameStart(c) || c.isDigit() || c == QLatin1Char('-');
}

// The terms of value (comments already white space) as Qt's parser lists them; a
// function's arguments (url(), rgb(), a gradient) are one term of no length.
QVector<Term> termsOf(const QString &value, int valueAt)
{
    QVector<Term> terms;
    const int n = value.size();
    const auto isDigitAt = [&](int i) { return i < n && value.at(i).isDigit() && value.at(i).unicode() < 0x80; };
    const auto startsNumber = [&](int i) {
        return isDigitAt(i) || (i + 1 < n && value.at(i) == QLatin1Char('.') && isDigitAt(i + 1));
    };
    const auto startsName = [&](int i) {
        return i < n
               && (isNameStart(value.at(i))
                   || (value.at(i) == QLatin1Char('-') && i + 1 < n && isNameStart(value.at(i + 1))));
    };
    int i = 0;
    while (i < n) {
        const QChar c = value.at(i);
        if (c.isSpace()) {
            ++i;
            continue;
        }
        Term term;
        term.at = valueAt + i;
        const int start = i;
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const int close = value.indexOf(c, i + 1);
            const int end = close < 0 ? n : close;
            term.kind = Term::String;
            term.text = value.mid(i + 1, end - i - 1);
            i = end + 1;
        } else if (startsNumber(i) || ((c == QLatin1Char('+') || c == QLatin1Char('-')) && startsNumber(i + 1))) {
            // [sign] [0-9]+ | [0-9]*.[0-9]+, then % or a unit's name.
            if (!isDigitAt(i) && c != QLatin1Char('.'))
                ++i;
            while (isDigitAt(i))
                ++i;
            if (i + 1 < n && value.at(i) == QLatin1Char('.') && isDigitAt(i + 1)) {
                ++i;
                while (isDigitAt(i))
                    ++i;
            }
            if (i < n && value.at(i) == QLatin1Char('%')) {
                term.kind = Term::Percentage;
                term.text = value.mid(start, i - start);
                ++i;
            } else if (startsName(i)) {
                ++i;
                while (i < n && isNameChar(value.at(i)))
                    ++i;
                term.kind = Term::Dimension;
                term.text = value.mid(start, i - start);
            } else {
                term.kind = Term::Number;
                term.text = value.mid(start, i - start);
            }
        } else if (startsName(i)) {
            ++i;
            while (i < n && isNameChar(value.at(i)))
                ++i;
            if (i < n && value.at(i) == QLatin1Char('(')) {
                // A function, to its closing parenthesis.
                int depth = 0;
                for (; i < n; ++i) {
                    if (value.at(i) == QLatin1Char('('))
                        ++depth;
                    else if (value.at(i) == QLatin1Char(')') && --depth == 0)
                        break;
                }
                ++i;
            } else {
                term.kind = Term::Name;
                term.text = value.mid(start, i - start);
            }
        } else if (c == QLatin1Char('#')) {
            ++i;
            while (i < n && isNameChar(value.at(i)))
                ++i;
        } else {
            ++i; // an operator: a term of its own in Qt's list, of no length
        }
        terms.append(term);
    }
    return terms;
}

// A term's length in pixels as Qt's length reader takes it: a unit px, em or ex (any case)
// cut off the text and the rest read as a number (0 when it is none, infinite for "inf"),
// em and ex counted as emPixels; any other unit leaves no number, so no length.
double lengthOf(const Term &term, double emPixels)
{
    if (term.kind == Term::Other)
        return 0;
    QStringRef text(&term.text);
    double scale = 1;
    if (term.kind != Term::Number && term.kind != Term::Percentage) {
        if (text.endsWith(QLatin1String("em"), Qt::CaseInsensitive)
            || text.endsWith(QLatin1String("ex"), Qt::CaseInsensitive))
            scale = emPixels;
        if (scale != 1 || text.endsWith(QLatin1String("px"), Qt::CaseInsensitive))
            text.chop(2);
    }
    return text.trimmed().toDouble() * scale;
}

// A font size term as Qt reads it: a number with the unit pt (a 96-dpi point) or px; none
// other sets a size.
double fontPixelsOf(const Term &term)
{
    if (term.kind != Term::Dimension)
        return 0;
    QStringRef text(&term.text);
    const bool points = text.endsWith(QLatin1String("pt"), Qt::CaseInsensitive);
    if (!points && !text.endsWith(QLatin1String("px"), Qt::CaseInsensitive))
        return 0;
    text.chop(2);
    return std::fabs(text.toDouble()) * (points ? 96.0 / 72.0 : 1.0);
}

// The font size a font declaration sets, as Qt reads it: font-size's first term; the
// shorthand's first term after its style and weight (normal, italic, oblique, bold, or a
// number).
const Term *fontSizeTerm(const QString &name, const QVector<Term> &terms)
{
    int i = 0;
    if (name == QLatin1String("font")) {
        static const QStringList styleOrWeight{QStringLiteral("normal"), QStringLiteral("italic"),
                                               QStringLiteral("oblique"), QStringLiteral("bold")};
        while (i < terms.size()
               && (terms[i].kind == Term::Number
                   || (terms[i].kind == Term::Name && styleOrWeight.contains(terms[i].text, Qt::CaseInsensitive))))
            ++i;
    }
    return i < terms.size() ? &terms[i] : nullptr;
}

enum Edge { Top, Right, Bottom, Left };

// What any one widget can get from the sheet in each direction: every rule that styles it
// adds to what the others give, so the largest content size and the largest padding,
// border and margin of each edge anywhere in the sheet are added up, as Qt adds them for a
// widget's minimum size.
struct Box
{
    double contentAcross = 0;
    double contentDown = 0;
    double padding[4] = {};
    double border[4] = {};
    double margin[4] = {};

    double across() const
    {
        return contentAcross + padding[Left] + padding[Right] + border[Left] + border[Right] + margin[Left]
               + margin[Right];
    }
    double down() const
    {
        return contentDown + padding[Top] + padding[Bottom] + border[Top] + border[Bottom] + margin[Top]
               + margin[Bottom];
    }
};

void takeLarger(double *into, double value)
{
    *into = std::max(*into, std::fabs(value));
}

// The edge a property of one edge names (margin-left, border-top-width, border-bottom),
// or -1.
int edgeOf(const QString &name)
{
    static const char *const names[] = {"top", "right", "bottom", "left"};
    for (int e = 0; e < 4; ++e) {
        const QString edge = QLatin1String(names[e]);
        if (name.endsWith(QLatin1Char('-') + edge) || name.contains(QLatin1Char('-') + edge + QLatin1Char('-')))
            return e;
    }
    return -1;
}

// The four edges of a shorthand of one to four lengths, in Qt's order: top, right,
// bottom, left; one stands for all, two for top and bottom, then the sides.
void edgesOf(const double *values, int count, double *edges)
{
    if (count <= 0)
        return;
    const int at[4][4] = {{0, 0, 0, 0}, {0, 1, 0, 1}, {0, 1, 2, 1}, {0, 1, 2, 3}};
    for (int e = 0; e < 4; ++e)
        edges[e] = values[at[std::min(count, 4) - 1][e]];
}

enum class Side { Neither, Across, Down };
enum class Part { None, Padding, Border, Margin };

// How a size property's lengths run and what they add to a widget: a side it runs along
// (widths and left, right across; heights and top, bottom down), an edge of its own
// (margin-left, border-top-width), or an edge for each of its first four terms (padding,
// margin, border-width, outline-width, outline-offset); the content size it sets, and the
// part of the box its edges set (a border's shorthand sets the width of its edges by its
// first term).
struct Shape
{
    Side side = Side::Neither;
    int edge = -1;
    bool termsAreEdges = false;
    Side content = Side::Neither;
    Part part = Part::None;
    bool widthFirst = false;
};

Shape shapeOf(const QString &name)
{
    Shape shape;
    const auto is = [&](const char *text) { return name == QLatin1String(text); };
    const auto starts = [&](const char *text) { return name.startsWith(QLatin1String(text)); };
    const auto ends = [&](const char *text) { return name.endsWith(QLatin1String(text)); };
    if (is("width") || is("min-width") || is("max-width") || is("left") || is("right"))
        shape.side = Side::Across;
    else if (is("height") || is("min-height") || is("max-height") || is("top") || is("bottom"))
        shape.side = Side::Down;
    if (is("width") || is("min-width"))
        shape.content = Side::Across;
    else if (is("height") || is("min-height"))
        shape.content = Side::Down;
    shape.termsAreEdges = is("padding") || is("margin") || is("border-width") || is("outline-width")
                          || is("outline-offset");
    if (shape.side == Side::Neither && !shape.termsAreEdges)
        shape.edge = edgeOf(name);
    if (ends("radius") || ends("color") || ends("style") || ends("image"))
        return shape;
    shape.part = starts("padding") ? Part::Padding : starts("margin") ? Part::Margin
                 : starts("border")                                  ? Part::Border
                                                                     : Part::None;
    shape.widthFirst = shape.part == Part::Border && !shape.termsAreEdges && !ends("width");
    return shape;
}

// The first size past the screen a sheet gives, or empty. Lengths are read as Qt reads
// them (termsOf, lengthOf); comments are white space. Each length is bounded by the
// screen side it runs along (widths, left and right edges across; heights, top and bottom
// down; others by the smaller side), and the sizes a widget adds up (content, padding,
// border and margin of both edges) by that side too.
QString oversizedIn(const QString &sheet, const QSize &screen)
{
    static const QRegularExpression comment(QStringLiteral(R"(/\*.*?(?:\*/|$))"),
                                            QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression declarationStart(QStringLiteral(R"(^\s*([-A-Za-z0-9_]+)\s*:)"));
    const QString text = blanked(sheet, comment);

    struct Declared
    {
        QString name;
        QVector<Term> terms;
    };
    QVector<Declared> declared;
    int from = 0;
    for (int i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text.at(i) != QLatin1Char(';') && text.at(i) != QLatin1Char('{')
            && text.at(i) != QLatin1Char('}'))
            continue;
        const QString piece = text.mid(from, i - from);
        const QRegularExpressionMatch match = declarationStart.match(piece);
        if (match.hasMatch() && isSizeProperty(match.captured(1).toLower()))
            declared.append({match.captured(1).toLower(),
                             termsOf(piece.mid(match.capturedEnd()), from + match.capturedEnd())});
        from = i + 1;
    }

    const double across = screen.width();
    const double down = screen.height();
    const double either = std::min(across, down);
    const auto tooLarge = [&](const QString &what, double pixels, int at) {
        return QStringLiteral("%1 of %2 px at character %3, larger than the screen's %4 x %5")
            .arg(what)
            .arg(std::isfinite(pixels) ? QString::number(qint64(std::fabs(pixels))) : QStringLiteral("no end"))
            .arg(at)
            .arg(screen.width())
            .arg(screen.height());
    };

    // Fonts first: em and ex count the height of the largest font the sheet or the
    // application sets, at least 32 pixels, half as much again for the line.
    double largestFont = 32;
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        const QFont application = QGuiApplication::font();
        largestFont = std::max(largestFont, application.pixelSize() > 0 ? double(application.pixelSize())
                                                                        : application.pointSizeF() * 96.0 / 72.0);
    }
    for (const Declared &d : qAsConst(declared)) {
        if (d.name != QLatin1String("font") && d.name != QLatin1String("font-size"))
            continue;
        if (const Term *size = fontSizeTerm(d.name, d.terms)) {
            const double pixels = fontPixelsOf(*size);
            if (!std::isfinite(pixels) || pixels > either)
                return tooLarge(d.name, pixels, size->at);
            largestFont = std::max(largestFont, pixels);
        }
    }
    const double em = 1.5 * largestFont;

    Box box;
    for (const Declared &d : qAsConst(declared)) {
        if (d.name.startsWith(QLatin1String("font")))
            continue;
        const Shape shape = shapeOf(d.name);
        double values[4] = {};
        int counted = 0;
        for (int t = 0; t < d.terms.size(); ++t) {
            const double pixels = lengthOf(d.terms[t], em);
            const int edge = shape.termsAreEdges && t < 4 ? t : shape.edge;
            const double bound = shape.side == Side::Across || edge == Left || edge == Right ? across
                                 : shape.side == Side::Down || edge == Top || edge == Bottom ? down
                                                                                             : either;
            if (!std::isfinite(pixels) || std::fabs(pixels) > bound)
                return tooLarge(d.name, pixels, d.terms[t].at);
            if (t < 4)
                values[counted++] = pixels;
        }
        if (counted == 0)
            continue;
        if (shape.content == Side::Across)
            takeLarger(&box.contentAcross, values[0]);
        else if (shape.content == Side::Down)
            takeLarger(&box.contentDown, values[0]);
        double *parts = shape.part == Part::Padding ? box.padding
                        : shape.part == Part::Border ? box.border
                        : shape.part == Part::Margin ? box.margin
                                                     : nullptr;
        if (!parts)
            continue;
        // A border's shorthand gives a width only as its first term, and only a number.
        const bool numeric = d.terms[0].kind == Term::Number || d.terms[0].kind == Term::Dimension;
        double edges[4] = {};
        if (shape.termsAreEdges)
            edgesOf(values, counted, edges);
        else if (!shape.widthFirst || numeric)
            for (int e = 0; e < 4; ++e)
                edges[e] = shape.edge < 0 || shape.edge == e ? values[0] : 0;
        for (int e = 0; e < 4; ++e)
            takeLarger(&parts[e], edges[e]);
    }
    if (box.across() > across)
        return tooLarge(QStringLiteral("the content, padding, border and margin one widget adds across"),
                        box.across(), 0);
    if (box.down() > down)
        return tooLarge(QStringLiteral("the content, padding, border and margin one widget adds down"), box.down(),
                        0);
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
