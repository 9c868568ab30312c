#pragma once

namespace ctl {
// Registers every control, dialog and menu class once.
void RegisterSystemClasses();
}  // namespace ctl
