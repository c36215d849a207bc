#pragma once

#include <QByteArray>
#include <QString>

// Font files for tests, made from the free fonts the build depends on: the bytes of a real
// font with one number of its head table changed, as a package could bring it.
namespace HostileFont {

// The Liberation Sans file of fonts-liberation (what arial.ttf links to).
QString liberationSansPath();
// The WenQuanYi Micro Hei collection of fonts-wqy-microhei (two faces).
QString microHeiPath();

// font (a TrueType file or a collection) with the head table's units per em set to
// unitsPerEm in face (every face when -1). Empty when the bytes have no such table.
QByteArray withUnitsPerEm(const QByteArray &font, quint16 unitsPerEm, int face = -1);

} // namespace HostileFont
