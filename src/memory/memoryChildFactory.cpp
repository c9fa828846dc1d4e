/*
 * Builds the device root's children for this build: the MP3 player library over the virtual
 * component memory, the memory collection from the context's descriptor and folders, and the
 * scene, panel and library nodes. Any other kind goes to the base factory. The scene table and the
 * panels take the player and the nodes that the context already holds.
 */
#include "memoryChildFactory.h"

#include "mems.h"
#include "pnl.h"
#include "pnlLibs.h"
#include "scenes.h"
#include "scp.h"
#include "scpLibs.h"
#include "vMemMP3Player.h"

memoryChildFactory::memoryChildFactory(vCptMems &virtualMemory)
    : m_virtualMemory(virtualMemory)
{ }

devicePlayerLibrary *memoryChildFactory::createPlayerLibrary(const QString &) const
{
    // Every call makes a new player on the same virtual memory; the device folder plays no part.
    return new vMemMP3Player(m_virtualMemory);
}

deviceMemories *memoryChildFactory::createMemories(const deviceChildContext &context) const
{
    return new mems(context.descriptor, context.wkFolder, context.devUID, context.extFileFolder,
        context.hub, context.owner);
}

basedItem *memoryChildFactory::createChild(
    deviceChild which, const deviceChildContext &context) const
{
    // The scene table gets the player and the memory collection from the context as they stand.
    if (which == deviceChild::scenes)
        return new scenes(context.descriptor, context.wkFolder, context.devUID, context.player,
            context.memories, context.owner);
    // dynamic_cast yields null when the context's player is not a vMemMP3Player, so the panels
    // then get a null player.
    if (which == deviceChild::panels)
        return new pnl(context.descriptor, context.wkFolder, context.devUID, context.extFileFolder,
            dynamic_cast<vMemMP3Player *>(context.player), context.owner);
    // The panel library wraps the panels node already in the context; a missing node or one of
    // another kind reaches it as null.
    if (which == deviceChild::panelLibs)
        return new pnlLibs(context.descriptor,
            dynamic_cast<pnl *>(context.child(deviceChild::panels)), context.owner);
    if (which == deviceChild::scpPanels)
        return new scp(context.descriptor, context.wkFolder, context.devUID, context.extFileFolder,
            dynamic_cast<vMemMP3Player *>(context.player), context.owner);
    if (which == deviceChild::scpLibs)
        return new scpLibs(context.descriptor,
            dynamic_cast<scp *>(context.child(deviceChild::scpPanels)), context.owner);
    return deviceChildFactory::createChild(which, context);
}
