#pragma once

namespace devsim {

class HandlerTable;

// Log-on and its confirmation, the device, amplifier and file-sync modes, the
// UDP port, the meter subscription and the clock (also the keep-alive).
void addControlHandlers(HandlerTable &table);

} // namespace devsim
