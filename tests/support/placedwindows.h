#pragma once

// Windows of a canvas split in four, as a test table writes them: "id place source", the
// place one quarter (TL, TR, BL, BR), the whole canvas (ALL) or any rectangle ("x,y,w,h");
// a list of them from the
// bottom level to the top, "0 BL enc-3; 1 TR enc-1". Also what a decoder holds once it
// has applied the window commands a test received.
#include <QJsonObject>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVector>

struct PlacedWindow
{
    int id = -1;
    QRect rect;
    QString source;
};

inline QRect placeRect(const QString &place, QSize whole)
{
    if (place == QLatin1String("ALL"))
        return QRect(QPoint(0, 0), whole);
    const QStringList sides = place.split(QLatin1Char(','));
    if (sides.size() == 4)
        return QRect(sides[0].toInt(), sides[1].toInt(), sides[2].toInt(), sides[3].toInt());
    const int w = whole.width() / 2;
    const int h = whole.height() / 2;
    return QRect(place.endsWith(QLatin1Char('R')) ? w : 0, place.startsWith(QLatin1Char('B')) ? h : 0, w, h);
}

inline QString placedText(int id, QRect rect, const QString &source, QSize whole)
{
    QString place = QStringLiteral("%1,%2,%3,%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
    for (const char *name : {"TL", "TR", "BL", "BR", "ALL"})
        if (placeRect(QLatin1String(name), whole) == rect)
            place = QLatin1String(name);
    return QStringLiteral("%1 %2 %3").arg(id).arg(place, source);
}

inline QVector<PlacedWindow> placedWindows(const QString &text, QSize whole)
{
    QVector<PlacedWindow> out;
    for (const QString &item : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList parts = item.simplified().split(QLatin1Char(' '));
        out.append({parts.value(0).toInt(), placeRect(parts.value(1), whole), parts.value(2)});
    }
    return out;
}

inline QString placedList(const QVector<PlacedWindow> &windows, QSize whole)
{
    QStringList out;
    for (const PlacedWindow &w : windows)
        out << placedText(w.id, w.rect, w.source, whole);
    return out.join(QLatin1String("; "));
}

// Applies one window command to what a decoder holds (bottom to top); returns its short
// form ("openwindow 2", "clearwindows") for a list of what was sent.
inline QString applyWindowCommand(QVector<PlacedWindow> *held, const QJsonObject &command)
{
    const QString cmd = command.value(QStringLiteral("cmd")).toString();
    const int id = command.value(QStringLiteral("id")).toInt();
    const QRect rect(command.value(QStringLiteral("x")).toInt(), command.value(QStringLiteral("y")).toInt(),
                     command.value(QStringLiteral("width")).toInt(), command.value(QStringLiteral("height")).toInt());
    int at = -1;
    for (int i = 0; i < held->size() && at < 0; ++i)
        if ((*held)[i].id == id)
            at = i;
    if (cmd == QLatin1String("clearwindows")) {
        held->clear();
        return cmd;
    }
    if (cmd == QLatin1String("openwindow")) {
        const PlacedWindow opened{id, rect, command.value(QStringLiteral("source_id")).toString()};
        if (at >= 0)
            (*held)[at] = opened;
        else
            held->append(opened);
    } else if (cmd == QLatin1String("changewindow") && at >= 0) {
        (*held)[at].rect = rect;
    } else if (cmd == QLatin1String("closewindow") && at >= 0) {
        held->remove(at);
    } else if ((cmd == QLatin1String("top") || cmd == QLatin1String("bottom")) && at >= 0) {
        const PlacedWindow moved = held->takeAt(at);
        if (cmd == QLatin1String("top"))
            held->append(moved);
        else
            held->prepend(moved);
    }
    return QStringLiteral("%1 %2").arg(cmd).arg(id);
}
