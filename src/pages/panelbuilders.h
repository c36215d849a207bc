#pragma once

#include "pages/controlbuilders.h"

#include <array>

// The builders of the panel buttons, the labels, the status buttons, the wall-audio
// switch and the volume slider: each turns one page element into one control on the
// page, styled, wired to the page and registered.
namespace PanelBuilders {

using Table = std::array<ControlBuilder, ControlBuilders::kSlots>;

// Enters every builder of these controls into table.
void enter(Table &table);

} // namespace PanelBuilders
