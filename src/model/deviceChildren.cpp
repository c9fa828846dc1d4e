#include "deviceChildren.h"

#include "mems.h"
#include "vMemMP3Player.h"

devicePlayerLibrary *deviceChildFactory::createPlayerLibrary(
    vCptMems &virtualMemory, const QString &) const
{
    return new vMemMP3Player(virtualMemory);
}

bool deviceChildFactory::createChildren(
    const deviceChildContext &context, deviceChildren &children) const
{
    basedItem *owner = context.owner;
    children.memories = new mems(context.descriptor, context.wkFolder, context.devUID,
        context.extFileFolder, context.hub, owner);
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
