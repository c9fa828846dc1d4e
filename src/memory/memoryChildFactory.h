#pragma once

#include "deviceChildren.h"

class vCptMems;

// The device root's children as this build has them: the memory collection
// on the engine, the MP3 player library on the virtual component memory and
// the scene table over both. The other kinds are the model's own (the GPI
// inputs and outputs and the scheduler) or, for a kind it does not make,
// its refusing nodes.
class memoryChildFactory : public deviceChildFactory
{
public:
    // `virtualMemory` must outlive the player library made from it.
    explicit memoryChildFactory(vCptMems &virtualMemory);

    devicePlayerLibrary *createPlayerLibrary(const QString &deviceFolder) const override;
    deviceMemories *createMemories(const deviceChildContext &context) const override;
    basedItem *createChild(deviceChild which, const deviceChildContext &context) const override;

private:
    vCptMems &m_virtualMemory;
};
