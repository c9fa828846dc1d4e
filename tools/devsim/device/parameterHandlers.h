#pragma once

namespace devsim {

class HandlerTable;

// Parameter reads and writes, and component preset recall.
void addParameterHandlers(HandlerTable &table);

} // namespace devsim
