#include "pages/controlbuilders.h"

#include "pages/controltype.h"
#include "pages/pagewidget.h"

#include <array>

namespace {

using Table = std::array<ControlBuilder, ControlBuilders::kSlots>;

// Matrix elements are read and dropped: matrices come from the database, not the page.
void readAndDropMatrix(PageWidget &page, const QJsonObject &element)
{
    CommonKeys unused = PageWidget::startingKeys();
    page.readCommonKeys(element, &unused);
}

// The builders that ship. A type whose entry is empty is ignored by the factory; the
// builders of the remaining types are entered here as their controls are written.
Table shippedTable()
{
    Table table;
    table[CtMatrix].build = readAndDropMatrix;
    return table;
}

Table &table()
{
    static Table entries = shippedTable();
    return entries;
}

bool inRange(int id)
{
    return id >= 0 && id < ControlBuilders::kSlots;
}

} // namespace

namespace ControlBuilders {

const ControlBuilder &entry(int id)
{
    static const ControlBuilder none;
    return inRange(id) ? table()[size_t(id)] : none;
}

void install(int id, ControlBuilder builder)
{
    if (inRange(id))
        table()[size_t(id)] = std::move(builder);
}

void restoreDefaults()
{
    table() = shippedTable();
}

void undoConnections(PageWidget &page, const ControlRecord &record)
{
    if (!record.widget)
        return;
    QObject::disconnect(record.widget, nullptr, &page, nullptr);
    QObject::disconnect(&page, nullptr, record.widget, nullptr);
}

void undo(PageWidget &page, const ControlRecord &record)
{
    const ControlBuilder &builder = entry(record.type);
    if (builder.undo)
        builder.undo(page, record);
    else
        undoConnections(page, record);
}

} // namespace ControlBuilders
