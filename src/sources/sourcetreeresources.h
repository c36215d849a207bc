#pragma once

// Registers the source tree's pictures compiled into this static library
// (sourcetree.qrc); the tree calls it before its first ":/Resources/img/icon/..." path.
// Calling again does nothing more.
void initSourceTreeResources();
