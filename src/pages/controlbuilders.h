#pragma once

#include <QJsonObject>
#include <QString>

#include <functional>

class PageWidget;
class QWidget;
struct ControlRecord;

// What the page factory knows of one control type: how to build an element of it and
// how to undo the connections that building made between the page and the control.
struct ControlBuilder
{
    // Reads the element, creates the control on the page, wires it and registers it.
    using Build = std::function<void(PageWidget &page, const QJsonObject &element)>;
    // Runs at teardown for every record of the type, before its widget is scheduled for
    // deletion. Empty: the generic undo (every connection between page and widget).
    using Undo = std::function<void(PageWidget &page, const ControlRecord &record)>;

    Build build;
    Undo undo;
};

// The builder table, indexed by control type id (0 .. 59). An id without a builder
// creates nothing and reports nothing.
namespace ControlBuilders {

constexpr int kSlots = 60;

// The entry of id; an empty entry for ids the table lacks (-1 included).
const ControlBuilder &entry(int id);

// Replaces the entry of id (0 .. 59; other ids are ignored). Tests install recording
// builders this way and call restoreDefaults() when done.
void install(int id, ControlBuilder builder);
void restoreDefaults();

// Disconnects page from the record's widget and the widget from the page, both ways,
// which also removes the signal-to-signal relays.
void undoConnections(PageWidget &page, const ControlRecord &record);

// Runs the undo of the record's type (the generic one when the entry has none).
void undo(PageWidget &page, const ControlRecord &record);

// Registers a built control on its page under its type id, the page's name as owner.
void registerControl(PageWidget &page, QWidget *widget, int type, const QString &name,
                     const QString &ref = QString());

} // namespace ControlBuilders
