#pragma once

#include <QString>
#include <QVariantMap>

class basedItem;
class mem;

// What the memory builder needs of the collection that keeps the memories:
// the owner the new memories report to, a place to put each one under its
// key, and the collection's way of passing a request to the memory that the
// request's "mem" names.
class memoryCollection
{
public:
    virtual ~memoryCollection() = default;

    virtual basedItem *memoryOwner() = 0;
    // Takes ownership on true; on false (the key is taken) the caller keeps it.
    virtual bool insertMemory(const QString &key, mem *memory) = 0;
    virtual bool setMemory(const QString &cmd, QVariantMap &map) = 0;
};
