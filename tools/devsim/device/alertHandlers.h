#pragma once

namespace devsim {

class HandlerTable;

// The alert log: clearing it.
void addAlertHandlers(HandlerTable &table);

} // namespace devsim
