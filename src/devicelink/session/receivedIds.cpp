/*
 * Maps a (category, command) pair to a received id through two lookup tables, one for replies and
 * one for notifications. Each table is built once, on the first call, from its entry list. An
 * unknown pair gives `kNone`. The same pair can have both a reply id and a notification id
 * (category 0x00, command 7 gives 4 and 39), so the caller chooses the table.
 */
#include "session/receivedIds.h"

#include <QHash>

namespace receivedIds {

namespace {

constexpr quint32 key(quint16 category, quint16 command)
{
    // The category goes in the upper 16 bits: key(0x02, 5) is 0x00020005.
    return (quint32(category) << 16) | command;
}

struct Entry
{
    quint16 category;
    quint16 command;
    int id;
};

QHash<quint32, int> makeTable(std::initializer_list<Entry> entries)
{
    QHash<quint32, int> table;
    // `QHash::insert` replaces an existing key, so for a repeated pair the later entry wins.
    for (const Entry &entry : entries)
        table.insert(key(entry.category, entry.command), entry.id);
    return table;
}

constexpr quint16 kGeneralStringCategory = 0xF1;
constexpr int kGeneralStringNotification = 47;

} // namespace

int replyId(quint16 category, quint16 command)
{
    static const QHash<quint32, int> table = makeTable({
        {0x00, 0, 1},
        {0x00, 1, 2},
        {0x00, 2, 3},
        {0x00, 3, 7},
        {0x00, 4, 8},
        {0x00, 5, 5},
        {0x00, 6, 10},
        {0x00, 7, 4},
        {0x00, 9, 9},
        {0x00, 10, 6},
        {0x01, 0, 34},
        {0x01, 16, 31},
        {0x01, 17, 32},
        {0x01, 18, 33},
        {0x01, 24, 28},
        {0x01, 25, 29},
        {0x01, 26, 30},
        {0x01, 32, 27},
        {0x02, 0, 22},
        {0x02, 1, 23},
        {0x02, 2, 24},
        {0x02, 4, 21},
        {0x02, 5, 25},
        {0x03, 0, 26},
        {0xE0, 18, 35},
        {0xF0, 1, 11},
        {0xF0, 2, 13},
        {0xF0, 4, 14},
        {0xF0, 5, 15},
        {0xF0, 6, 12},
        {0xF0, 7, 16},
        {0xF1, 0, 17},
        {0xFF, 0, 18},
        {0xFF, 1, 19},
        {0xFF, 2, 20},
    });
    return table.value(key(category, command), kNone);
}

int notificationId(quint16 category, quint16 command)
{
    // Every command of this category is the same notification, whatever its number; the table is
    // not consulted.
    if (category == kGeneralStringCategory)
        return kGeneralStringNotification;
    static const QHash<quint32, int> table = makeTable({
        {0x00, 6, 38},
        {0x00, 7, 39},
        {0x00, 10, 37},
        {0x01, 0, 44},
        {0x01, 32, 46},
        {0xE0, 17, 45},
        {0xF0, 1, 40},
        {0xF0, 2, 41},
        {0xF0, 4, 42},
        {0xF0, 5, 43},
    });
    return table.value(key(category, command), kNone);
}

} // namespace receivedIds
