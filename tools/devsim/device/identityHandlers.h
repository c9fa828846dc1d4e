#pragma once

namespace devsim {

class HandlerTable;

// The device's identity and settings (category 0xF0): identify of the device
// (1) and of its wall panels (6), who it is (2), the daylight-saving rule (4)
// and the network settings (7). The clock (5) is a control handler.
void addIdentityHandlers(HandlerTable &table);

} // namespace devsim
