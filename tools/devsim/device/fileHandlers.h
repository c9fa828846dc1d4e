#pragma once

namespace devsim {

class HandlerTable;

// Device file read, write, delete, digest and folder list.
void addFileHandlers(HandlerTable &table);

} // namespace devsim
