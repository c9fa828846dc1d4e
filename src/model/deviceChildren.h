#pragma once

#include "basedItem.h"

#include <QByteArray>
#include <QDomElement>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <array>
#include <cstddef>

class deviceDescriptor;

// An input/output unit that a project binds again: its descriptor and the
// memory its "ioDevAddr" names (empty for any free one).
struct deviceUnitBinding
{
    const deviceDescriptor *descriptor = nullptr;
    QString address;
};

// What the device root asks of its memory collection beyond the commands:
// emptying it and building it again from a descriptor when a project loads.
class deviceMemories : public basedItem
{
public:
    using basedItem::basedItem;
    virtual bool clearMems() = 0;
    virtual bool buildMems(deviceDescriptor *descriptor, const QString &devUID,
        const QString &extFileFolder, QObject *observer) = 0;
    // Whether, built again from `descriptor`, the collection would bind every
    // unit in turn; asked before a project load empties it. Changes nothing.
    virtual bool canBindUnits(
        const deviceDescriptor &descriptor, const QList<deviceUnitBinding> &units) const = 0;
};

// What it asks of the MP3 player library: the whole library as one document
// ("data") and its element of the project file. Its children keep songs in it
// as items, each numbered (decimal text) and kept under the owner that stored
// it.
class devicePlayerLibrary
{
public:
    virtual ~devicePlayerLibrary() = default;
    virtual bool storeItem(QString &number, const QString &owner, const QVariantMap &settings) = 0;
    virtual bool recallItem(QVariantMap &settings, const QString &number) = 0;
    virtual bool itemData(QByteArray &bytes, const QString &number) = 0;
    virtual bool deleteItem(const QString &owner, const QString &number) = 0;
    // The numbers of the owner's items, in the order they were stored.
    virtual QStringList itemsOf(const QString &owner) = 0;
    virtual bool getLibData(QVariantMap &map) = 0;
    virtual bool setLibData(QVariantMap &map) = 0;
    virtual bool saveProject(const QString &cmd, QDomElement &parent) = 0;
    virtual bool loadProject(const QString &cmd, const QDomElement &element) = 0;
    virtual bool checkProject(const QString &cmd, const QDomElement &element) const = 0;
};

// The kinds of child of the device root.
enum class deviceChild {
    memories,
    scenes,
    gpiIns,
    gpiOuts,
    scheduler,
    panels,
    panelLibs,
    scpPanels,
    scpLibs,
    protections,
};
constexpr std::size_t deviceChildKinds = std::size_t(deviceChild::protections) + 1;

// One child of the device root as the root treats it.
struct deviceChildRow
{
    deviceChild which;
    const char *name;
    bool saved; // has its part in the "device" element of the project file
    QStringList commands; // the model commands the root hands to it
    // Its load leaves out the entries it cannot use (scene rows, library
    // entries, GPI rows) and takes the rest; its false then tells of those
    // only.
    bool leavesOutEntries = false;
};

// The device root's children, one row each, in the order they are made. The
// root routes, saves, checks and loads through this table only, so a child
// cannot be left out of one of them by accident: saved children are written,
// checked and read in this order (the player library, which is no node,
// right after the memory collection), and children are deleted in the
// reverse order.
const QList<deviceChildRow> &deviceChildTable();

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
    deviceMemories *memories = nullptr; // null until the memory collection is made
    // The children made before the one being made, by kind; null for the rest.
    std::array<basedItem *, deviceChildKinds> children{};

    basedItem *child(deviceChild which) const { return children[std::size_t(which)]; }
};

// The one place where the device root's children are made. The model knows
// them only by these interfaces; the libraries that hold the real ones (and a
// test that wants its own nodes) give the root a factory of their own.
class deviceChildFactory
{
public:
    virtual ~deviceChildFactory() = default;

    // `deviceFolder` is the working base folder joined with the device UID.
    virtual devicePlayerLibrary *createPlayerLibrary(const QString &deviceFolder) const = 0;

    virtual deviceMemories *createMemories(const deviceChildContext &context) const = 0;

    // Every other kind: here the GPI inputs and outputs and the scheduler,
    // which need only the descriptor and the player library. A kind a factory
    // does not make is a node that refuses every command and saves nothing;
    // null fails the root.
    virtual basedItem *createChild(deviceChild which, const deviceChildContext &context) const;
};
