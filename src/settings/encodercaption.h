#pragma once

#include <QByteArray>
#include <QColor>
#include <QJsonObject>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QVector>

// The plain rules behind the encoder caption dialog: the form and size checks, the
// three caption channels' sizes and positions, the wire bytes of an upload and of a
// control request, the font list and the remembered settings in osd.json.
namespace EncoderCaption {

// The largest caption the encoders take, in channel 0 pixels.
constexpr int kMaxWidth = 1280;
constexpr int kMaxHeight = 720;
constexpr int kMinFont = 16;
constexpr int kMaxFont = 200;
constexpr int kChannels = 3;
constexpr quint16 kUploadPort = 9720;
constexpr quint16 kControlPort = 8815;
constexpr int kControlSize = 158;
constexpr quint16 kActionApply = 2;
constexpr quint16 kActionClear = 3;

enum class Check {
    Ok,
    BadForm,     // empty text, font size outside 16..200 or a negative position
    TooLong,     // the rendered caption is larger than 1280 x 720
    BadPosition, // it would run over the picture's right or bottom edge
};

// A field's number; a text that is not a number counts as 0.
int fieldValue(const QString &text);
Check checkForm(const QString &text, int fontWidth, int fontHeight, int x, int y);
Check checkRendered(const QSize &picture, int x, int y);

// Channel 0 is the rendered picture; channels 1 and 2 are the smaller pictures the
// encoder shows on its lower resolution streams. Every quotient is truncated, then doubled.
QSize channelSize(int channel, const QSize &picture);
QPoint channelPosition(int channel, const QPoint &position);
// "x,y,width,height" with no line end.
QByteArray infoText(const QPoint &position, const QSize &picture);
QString textFileName(int channel); // ch<n>osdtext.bin
QString infoFileName(int channel); // ch<n>osdinfo.txt

// A caption file behind its 88-byte upload header (command 0x6800, bare file name).
QByteArray uploadRequest(const QString &fileName, const QByteArray &content);
// The 158-byte control request: apply (2) or clear (3) the caption.
QByteArray controlRequest(quint16 action);

// --- font list ---

// The font names an entry may carry, in the order of the font list's source texts.
QVector<QString> knownFontNames();

struct FontEntry
{
    QString name; // one of knownFontNames()
    QString path; // folder + file name, as the folder was given
};

// Reads font.ini: pairs of lines (name, file name), each line's text after its last ':'
// with white space simplified. A pair counts when its name is known and its file exists
// inside folder; a file name that is absolute, holds "..", a backslash or a control
// character, or whose canonical parent leaves the folder is refused and logged.
QVector<FontEntry> parseFontList(const QByteArray &ini, const QString &folder);
// True when fileName names a file that stays inside folder (links in the folder to
// fonts elsewhere are fine: only the parent folder must stay inside).
bool fontFileAllowed(const QString &folder, const QString &fileName);

// --- remembered settings ---

struct Settings
{
    QString text;
    int fontIndex = 0;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    QColor textColor = QColor(0xFF, 0, 0);
    QColor bgColor = QColor(0xFF, 0xFF, 0);
};

// "#AARRGGBB".
QString colorText(const QColor &color);
QJsonObject makeOsdEntry(const Settings &settings);
// True when the file parses and holds key; out is filled only from an object value.
bool loadSettings(const QString &file, const QString &key, Settings *out);
// Replaces key's entry and writes the whole file anew (atomically, so a failed write
// keeps the old file); a file that does not parse starts a fresh object. False when
// nothing was written (the document is not an object, or the write failed).
bool saveSettings(const QString &file, const QString &key, const Settings &settings);

} // namespace EncoderCaption
