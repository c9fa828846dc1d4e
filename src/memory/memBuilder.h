#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class deviceDescriptor;
class mem;
class memoryCollection;

// Building the component memories of a device from its descriptor: one engine
// memory per "Mem" element, in the text order of the ids, with the components
// the descriptor lists for it from the shipped databases, its initial preset
// from the external files folder, and the global safe marks. The same pieces
// bind an I/O unit's components to an external memory.
//
// Every engine memory reports to `observer`. Memories inserted before a
// failure stay in the collection.

// The timed build: createMemories, then applyGlobalSafes on the memories
// built. Always writes one line with the elapsed seconds.
bool buildMemories(const deviceDescriptor &descriptor, memoryCollection &collection,
    const QString &extFileFolder, QObject *observer);

// Refuses, before making anything, a descriptor without "Scns" or "Mem", a
// scene count over the largest scene table, a "Mem" whose "id" is no number
// and two "Mem" elements with one memory number. `built` gets the numbers of
// the memories that were given components (external ones are not).
bool createMemories(QStringList &built, memoryCollection &collection,
    const deviceDescriptor &descriptor, const QString &extFileFolder, QObject *observer);

// A linked engine memory of that number with `observer` registered; null on
// any failure. The caller owns it.
QObject *createEngineMemory(QObject *observer, quint32 number);

// Adds the component `name` of database `databaseFile` (a descriptor's
// "file"; only shipped databases load) as component `number`.
bool addComponent(mem &memory, quint32 number, const QString &name, const QString &databaseFile);

// The command and map that set the safe mark of `address` ("mem/cpt" or
// "mem/cpt/elm") of a "Safe" of `type` ("cpt" or "elm"). Another type gives
// no command and true.
bool safeMarkCommand(QString &cmd, QVariantMap &map, const QString &address, const QString &type);

// The descriptor's safe marks for the memories numbered in `built`, each sent
// through the collection.
bool applyGlobalSafes(
    const QStringList &built, memoryCollection &collection, const deviceDescriptor &descriptor);
// The marks of memory `memId` of `descriptor`, sent straight to `memory`.
bool applyMemorySafes(const QString &memId, mem &memory, const deviceDescriptor &descriptor);

// Adds the components of the unit's first external memory that has any to
// `memory` and loads that memory's initial preset. `channels` gets one
// {"cpt", "name", "chNo"} per component, `unitMemId` that memory's id. A unit
// without such a memory adds nothing and succeeds.
bool bindUnitComponents(QList<QVariantMap> &channels, QString &unitMemId, mem *memory,
    const deviceDescriptor &unit, const QString &extFileFolder);
// bindUnitComponents, then the unit's safe marks for its memory.
bool bindUnitMemory(QList<QVariantMap> &channels, QString &unitMemId, mem *memory,
    const deviceDescriptor &unit, const QString &extFileFolder);

// The keys, in the collection's order, of the memories a build from
// `descriptor` leaves free for units: its external ones.
QStringList externalMemoryKeys(const deviceDescriptor &descriptor);

// Whether bindUnitMemory would bind the unit, without touching any memory:
// the components of its first external memory that has any are found in
// their databases, and every safe mark of the unit is well formed.
// `unitMemId` gets that memory's id, empty when the unit has none (it then
// takes no memory).
bool canBindUnitMemory(QString &unitMemId, const deviceDescriptor &unit);
