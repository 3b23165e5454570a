#pragma once
// The main window's commands: the table of its named commands (captions,
// hints, icons, start state) and the plain menu items that carry rights or
// toggles.

#include "platform/ui/CommandTable.h"

#include <memory>

namespace scada {

std::unique_ptr<CommandTable> MakeMainCommands(QWidget *owner);

} // namespace scada
