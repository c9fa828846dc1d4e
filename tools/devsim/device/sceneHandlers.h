#pragma once

namespace devsim {

class HandlerTable;

// Scenes of the matrix-style scene system (0, 10) and of the amplifiers (0, 6).
void addSceneHandlers(HandlerTable &table);

} // namespace devsim
