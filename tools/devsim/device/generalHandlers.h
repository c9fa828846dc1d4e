#pragma once

namespace devsim {

class HandlerTable;

// General strings (0xF1, 0): keyed values of the amplifiers and GPI inputs,
// and the "REBOOT" command.
void addGeneralHandlers(HandlerTable &table);

} // namespace devsim
