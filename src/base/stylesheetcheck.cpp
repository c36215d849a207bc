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
// could spell one: refused here, wherever it stands, the one rule for escapes; and a
// qproperty- declaration sets any widget property, rich text that names a picture or a
// whole nested sheet included. The shipped sheet holds neither.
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

// The sheet as Qt's scanner cuts it: strings in double or single quotes, to their closing
// quote, ended unclosed by a line break or the text's end; comments from "/*" to "*/" or
// the text's end, only outside strings; everything else is code. A string holds no comment
// and a comment no string, so the two are told apart only by scanning from the start, as
// Qt does; url( is no token of its own to Qt's scanner (a function whose arguments run to
// its closing parenthesis), so "/*" inside it opens a comment too. No sheet with a
// backslash reaches the scanner (unreadableBy refuses every escape first, the one rule for
// them), so it decodes none.
struct SheetSpan
{
    enum Kind { Code, String, Comment } kind = Code;
    int at = 0;
    int end = 0; // one past its last character
};

bool isLineBreak(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\f');
}

// One past the string opening with the quote at `at`; *closed tells whether its closing
// quote ends it.
int stringEnd(const QString &text, int at, bool *closed = nullptr)
{
    const QChar quote = text.at(at);
    const int n = text.size();
    if (closed)
        *closed = false;
    int i = at + 1;
    while (i < n) {
        const QChar c = text.at(i);
        if (c == quote) {
            if (closed)
                *closed = true;
            return i + 1;
        }
        if (isLineBreak(c))
            return i; // unclosed: the break is not the string's
        ++i;
    }
    return n;
}

// One past the comment opening at `at`.
int commentEnd(const QString &text, int at)
{
    const int close = text.indexOf(QLatin1String("*/"), at + 2);
    return close < 0 ? text.size() : close + 2;
}

// Whether url( (any case) opens at `at`.
bool opensUrl(const QString &text, int at)
{
    return text.midRef(at, 4).compare(QLatin1String("url("), Qt::CaseInsensitive) == 0;
}

// One past the parenthesis that closes the url( opening at `at`, as Qt's parser finds it:
// the first ")" outside strings and comments where the parentheses, brackets and braces
// opened after "url(" are closed; -1 when none does.
int urlArgumentsEnd(const QString &text, int at)
{
    const int n = text.size();
    int depth = 0;
    int i = at + 4;
    while (i < n) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            i = stringEnd(text, i);
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && text.at(i + 1) == QLatin1Char('*')) {
            i = commentEnd(text, i);
            continue;
        }
        ++i;
        if (c == QLatin1Char('(') || c == QLatin1Char('[') || c == QLatin1Char('{'))
            ++depth;
        else if (c == QLatin1Char(']') || c == QLatin1Char('}'))
            --depth;
        else if (c == QLatin1Char(')') && depth-- == 0)
            return i;
        if (depth < 0)
            return -1;
    }
    return -1;
}

// The file a url( names whose arguments are inside, or empty when it names none this
// check reads: one closed string, or characters that are neither white space, quotes,
// parentheses, brackets, braces nor a comment's opening, each with white space around.
// *readable tells the two apart from no name at all.
QString urlName(const QString &inside, bool *readable)
{
    const QString arguments = inside.trimmed();
    *readable = true;
    if (arguments.isEmpty())
        return QString();
    const QChar first = arguments.at(0);
    if (first == QLatin1Char('"') || first == QLatin1Char('\'')) {
        bool closed = false;
        if (stringEnd(arguments, 0, &closed) == arguments.size() && closed)
            return arguments.mid(1, arguments.size() - 2);
        *readable = false;
        return QString();
    }
    static const QRegularExpression plain(QStringLiteral(R"(^[^\s"'()\[\]{}]+$)"));
    if (!plain.match(arguments).hasMatch() || arguments.contains(QLatin1String("/*"))) {
        *readable = false;
        return QString();
    }
    return arguments;
}

// The spans of the sheet, in order, covering all of it.
QVector<SheetSpan> sheetSpans(const QString &text)
{
    QVector<SheetSpan> spans;
    const int n = text.size();
    int code = 0;
    const auto add = [&](SheetSpan::Kind kind, int at, int end) {
        if (at > code)
            spans.append({SheetSpan::Code, code, at});
        spans.append({kind, at, end});
        code = end;
    };
    int i = 0;
    while (i < n) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const int end = stringEnd(text, i);
            add(SheetSpan::String, i, end);
            i = end;
        } else if (c == QLatin1Char('/') && i + 1 < n && text.at(i + 1) == QLatin1Char('*')) {
            const int end = commentEnd(text, i);
            add(SheetSpan::Comment, i, end);
            i = end;
        } else {
            ++i;
        }
    }
    if (code < n)
        spans.append({SheetSpan::Code, code, n});
    return spans;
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
            bool closed = false;
            const int end = stringEnd(value, i, &closed);
            term.kind = Term::String;
            term.text = value.mid(i + 1, end - i - 1 - (closed ? 1 : 0));
            i = end;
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
                // A function, to its closing parenthesis (one in a string inside is the
                // string's).
                int depth = 0;
                while (i < n) {
                    const QChar f = value.at(i);
                    if (f == QLatin1Char('"') || f == QLatin1Char('\'')) {
                        i = stringEnd(value, i);
                        continue;
                    }
                    ++i;
                    if (f == QLatin1Char('('))
                        ++depth;
                    else if (f == QLatin1Char(')') && --depth == 0)
                        break;
                }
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
    static const QRegularExpression declarationStart(QStringLiteral(R"(^\s*([-A-Za-z0-9_]+)\s*:)"));
    // Comments made white space (positions stay); declarations cut at the ";", "{" and "}"
    // of code only, not at those inside a string.
    QString text = sheet;
    QVector<int> cuts;
    for (const SheetSpan &span : sheetSpans(sheet)) {
        if (span.kind == SheetSpan::Comment)
            text.replace(span.at, span.end - span.at, QString(span.end - span.at, QLatin1Char(' ')));
        if (span.kind != SheetSpan::Code)
            continue;
        for (int i = span.at; i < span.end; ++i)
            if (text.at(i) == QLatin1Char(';') || text.at(i) == QLatin1Char('{') || text.at(i) == QLatin1Char('}'))
                cuts.append(i);
    }
    cuts.append(text.size());

    struct Declared
    {
        QString name;
        QVector<Term> terms;
    };
    QVector<Declared> declared;
    int from = 0;
    for (const int i : qAsConst(cuts)) {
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
    // Every url( in code (any case; Qt reads none in a string or a comment) is rewritten
    // with its arguments to a url() of its own, so the sheet applied cuts into the same
    // strings, comments and declarations as the one checked. One whose arguments this
    // check cannot read (no closing parenthesis, several terms, a comment) is not applied.
    SheetPictures pictures(copyFolder, screen);
    QString out = QLatin1String("");
    int from = 0;
    for (const SheetSpan &span : sheetSpans(sheet)) {
        if (span.kind != SheetSpan::Code)
            continue;
        // From where the last url( rewritten ended, which may lie past strings inside it.
        for (int at = std::max(span.at, from); at + 4 <= span.end; ++at) {
            if (!opensUrl(sheet, at))
                continue;
            const int end = urlArgumentsEnd(sheet, at);
            bool readable = end > 0;
            const QString name = readable ? urlName(sheet.mid(at + 4, end - 1 - at - 4), &readable) : QString();
            if (!readable) {
                qWarning().noquote()
                    << QStringLiteral("style sheet not applied, it holds a url( not read here at character %1").arg(at);
                return QString();
            }
            out += sheet.midRef(from, at - from);
            if (name.isEmpty())
                out += QStringLiteral("url()");
            else if (name.startsWith(QLatin1String(":/")))
                out += sheet.midRef(at, end - at);
            else
                out += pictures.urlFor(name);
            from = end;
            at = end - 1;
        }
    }
    out += sheet.midRef(from);
    pictures.logCut();
    return out;
}
