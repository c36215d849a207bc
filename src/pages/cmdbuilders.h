#pragma once

#include <QJsonObject>

class PageWidget;

// Builders of the page controls that send user commands: each reads one page element,
// creates the control on the page, wires it to the page and registers it.
namespace CmdBuilders {

void buildCmdButton(PageWidget &page, const QJsonObject &element);
void buildMatrixButton(PageWidget &page, const QJsonObject &element);
void buildCmdStatusButton(PageWidget &page, const QJsonObject &element);

} // namespace CmdBuilders
