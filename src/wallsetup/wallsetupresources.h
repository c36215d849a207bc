#pragma once

// Registers the pictures compiled into this static library (wallsetup.qrc), such as the
// dialogs' window icon; calling again does nothing more.
void initWallSetupResources();
