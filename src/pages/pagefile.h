#pragma once

#include "db/gridsettingdata.h"
#include "net/cmdmessage.h"

#include <QJsonObject>
#include <QRect>
#include <QSize>
#include <QString>
#include <QVector>

// The keys every control element may carry. Callers fill in their starting values;
// a key that is missing or of another JSON type leaves the starting value.
struct CommonKeys
{
    QString name;
    QString text;
    QString pressText;
    QString normalColor;
    QString pressColor;
    QString normalBkColor;
    QString pressBkColor;
    QString normalImagePath;
    QString pressImagePath;
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    int fontsize = 0;
    int bold = 0;
    int direction = 0;
};

// One family of six list or page-button style keys.
struct StyleKeys
{
    QString normalColor;
    QString pressColor;
    QString normalBkColor;
    QString pressBkColor;
    QString normalImage;
    QString pressImage;
};

struct SearchButtonKeys
{
    QString ref;
    int layoutDirection = 0;
    QString btnText;
    int btnW = 0;
    StyleKeys style; // the "btn_" style keys
};

struct SliderKeys
{
    int min = 0;
    int max = 0;
    int step = 0;
    int direction = 0;
    int labelW = 0;
    int labelH = 0;
    int grooveMarginLeft = 0;
    int grooveMarginRight = 0;
    int grooveMarginTop = 0;
    int grooveMarginBottom = 0;
    int thumbW = 0;
    int thumbH = 0;
    int thumbPressW = 0;
    int thumbPressH = 0;
    QString normalGroovePic;
    QString activeGroovePic;
    QString normalThumbPic;
    QString activeThumbPic;
};

// Reads a page file and the keys of its elements: the page element, design-to-screen
// scaling and picture paths. Knows nothing of widgets, so the page frame and the tests
// share it.
class PageFileReader
{
public:
    // The background picture used when a page element leaves both colour and picture empty.
    static const char *const kDefaultBackground;
    // Elements a page file may hold; later ones are not read. The shipped pages hold
    // a few tens; each element costs a widget and its pictures.
    static constexpr int kMaxElements = 256;

    // availWidth/availHeight: the screen's available area, the height already less the
    // title bar. Until a page element says otherwise the design size equals it.
    PageFileReader(int availWidth, int availHeight);

    // Reads path: applies every page element (first pass) and returns every object
    // element of "Control" in order (the second pass builds them). A missing, unreadable
    // or invalid file gives false and no elements; a parse error goes to the debug log.
    bool load(const QString &path, QVector<QJsonObject> *elements);
    void applyPageElement(const QJsonObject &element);

    int designWidth() const { return m_designW; }
    int designHeight() const { return m_designH; }
    QString backgroundColor() const { return m_bgColor; }
    QString backgroundPath() const { return m_bgPath; }
    // The picture the page shows: the last one a page element loaded (its own or the
    // default); empty when no page element asked for one.
    QString backgroundLoadPath() const { return m_bgLoadPath; }
    QString pageFolder() const { return m_pageFolder; }
    void setPageFolder(const QString &folder) { m_pageFolder = folder; }

    // Design pixels to screen pixels: product first, quotient truncated toward zero.
    // A design size of 0 or less would divide by zero: the value is then left unscaled.
    int scaleX(int value) const;
    int scaleY(int value) const;

    // Pictures always come from the page file's own folder.
    QString resolveImagePath(const QString &text) const;
    static QString fileNamePart(const QString &text);

    int readCommonKeys(const QJsonObject &element, CommonKeys *keys) const;
    int readItemStyle(const QJsonObject &element, StyleKeys *keys) const;
    int readNextButtonStyle(const QJsonObject &element, StyleKeys *keys) const;
    int readPrevButtonStyle(const QJsonObject &element, StyleKeys *keys) const;
    int readSearchButtonKeys(const QJsonObject &element, SearchButtonKeys *keys) const;
    // control: the slider's own size (its common keys, read first); the groove margins
    // and the thumb are cut to it, the value label to the screen.
    int readSliderKeys(const QJsonObject &element, SliderKeys *keys, const QSize &control) const;
    static int readCmdLists(const QJsonObject &element, QVector<CmdMessage> *onList,
                            QVector<CmdMessage> *offList);
    static int readGridLayout(const QJsonObject &element, int *standard, int *gridmode, int *row,
                              int *col, int *tw, int *th, int *walltype, QVector<QRect> *rects);
    static int readMarkList(const QJsonObject &element, QVector<MarkInfo> *marks);

private:
    int readStyle(const QJsonObject &element, const QString &prefix, StyleKeys *keys) const;
    // Cuts *value to [low, high]; true when it was outside.
    static bool cut(int *value, int low, int high);
    // The screen controls are bounded by: the available area, or the largest screen the
    // installation drives when that area is not known.
    int screenWidth() const;
    int screenHeight() const;
    // One log line for the sizes of a control that were cut.
    void reportCut(const QJsonObject &element, const char *what) const;

    QString m_path;

    int m_availW;
    int m_availH;
    int m_designW;
    int m_designH;
    QString m_bgColor;
    QString m_bgPath;
    QString m_bgLoadPath;
    QString m_pageFolder = QStringLiteral("./");
};
