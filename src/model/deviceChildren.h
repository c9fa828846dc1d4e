#pragma once

#include "basedItem.h"

#include <QDomElement>
#include <QObject>
#include <QString>
#include <QVariantMap>

class deviceDescriptor;
class vCptMems;

// What the device root asks of its memory collection beyond the commands:
// emptying it and building it again from a descriptor when a project loads.
class deviceMemories : public basedItem
{
public:
    using basedItem::basedItem;
    virtual bool clearMems() = 0;
    virtual bool buildMems(deviceDescriptor *descriptor, const QString &devUID,
        const QString &extFileFolder, QObject *observer) = 0;
};

// What it asks of the MP3 player library: the whole library as one document
// ("data") and its element of the project file.
class devicePlayerLibrary
{
public:
    virtual ~devicePlayerLibrary() = default;
    virtual bool getLibData(QVariantMap &map) = 0;
    virtual bool setLibData(QVariantMap &map) = 0;
    virtual bool saveProject(const QString &cmd, QDomElement &parent) = 0;
    virtual bool loadProject(const QString &cmd, const QDomElement &element) = 0;
    virtual bool checkProject(const QString &cmd, const QDomElement &element) const = 0;
};

// The children of the device root, all owned by it.
struct deviceChildren
{
    deviceMemories *memories = nullptr;
    basedItem *scenes = nullptr;
    basedItem *gpiIns = nullptr;
    basedItem *gpiOuts = nullptr;
    basedItem *scheduler = nullptr;
    basedItem *panels = nullptr;
    basedItem *panelLibs = nullptr;
    basedItem *scpPanels = nullptr;
    basedItem *scpLibs = nullptr;
    basedItem *protections = nullptr;
};

// What every child is built with.
struct deviceChildContext
{
    deviceDescriptor *descriptor = nullptr;
    QString wkFolder;      // the working base folder
    QString devUID;
    QString extFileFolder; // the editor's files
    QObject *hub = nullptr;
    basedItem *owner = nullptr;
    devicePlayerLibrary *player = nullptr;
};

// The one place where the device root's children are made, so a test can put
// its own nodes in their place. A kind of child that this build does not have
// yet is a node that refuses every command and saves nothing.
class deviceChildFactory
{
public:
    virtual ~deviceChildFactory() = default;

    // `deviceFolder` is the working base folder joined with the device UID.
    virtual devicePlayerLibrary *createPlayerLibrary(vCptMems &virtualMemory,
        const QString &deviceFolder) const;

    // Makes the children in the order of deviceChildren, stopping at the
    // first that cannot be made (false); those made stay in `children`.
    virtual bool createChildren(const deviceChildContext &context, deviceChildren &children) const;
};
