#pragma once

// Registers the pictures compiled into this static library (widgets.qrc); call before
// the first use of a ":/Resources/img/icon/..." path. Calling again does nothing more.
void initWidgetResources();
