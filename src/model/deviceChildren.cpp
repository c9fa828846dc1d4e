#include "deviceChildren.h"

#include "vMemMP3Player.h"

namespace {

// The memory collection until its kind is built: no memories to clear or build.
class unbuiltMemories : public deviceMemories
{
public:
    using deviceMemories::deviceMemories;
    bool clearMems() override { return true; }
    bool buildMems(deviceDescriptor *, const QString &, const QString &, QObject *) override
    {
        return false;
    }
};

} // namespace

devicePlayerLibrary *deviceChildFactory::createPlayerLibrary(
    vCptMems &virtualMemory, const QString &) const
{
    return new vMemMP3Player(virtualMemory);
}

bool deviceChildFactory::createChildren(
    const deviceChildContext &context, deviceChildren &children) const
{
    basedItem *owner = context.owner;
    children.memories = new unbuiltMemories(owner);
    children.scenes = new basedItem(owner);
    children.gpiIns = new basedItem(owner);
    children.gpiOuts = new basedItem(owner);
    children.scheduler = new basedItem(owner);
    children.panels = new basedItem(owner);
    children.panelLibs = new basedItem(owner);
    children.scpPanels = new basedItem(owner);
    children.scpLibs = new basedItem(owner);
    children.protections = new basedItem(owner);
    return true;
}
