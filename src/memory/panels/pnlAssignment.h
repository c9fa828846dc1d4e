#pragma once

#include <QString>
#include <QVariantMap>

#include <array>

// The keys of a device parameter's address in an assignment of either panel
// family: the device, then the place of the parameter in its memory.
inline constexpr std::array<const char *, 8> parameterAddressKeys{
    "devUID", "mem", "cpt", "elm", "xPos", "yPos", "prmNo", "index"};
// Where a song assignment's player is: the first three of them.
inline constexpr std::array<const char *, 3> songPlaceKeys{"devUID", "mem", "cpt"};

// What one slot of a panel item does when the control is operated, read from
// a request or a library file's "pnlPrm" element. The whole assignment is
// read before anything is kept, so a refused one leaves the slot as it was.
struct pnlAssignment
{
    enum code : quint32 {
        none = 0,
        toggle = 1,
        level = 2,
        recall = 3,
        select = 4,
        song = 5,
        pause = 6,
    };

    QVariantMap attributes; // "pnlAssign", "pnlPrmNo" and the code's fields
    bool needsSong = false; // a song assignment without its preset yet

    // False for an unreadable code or slot number, a code above 6, or a
    // field the code requires that is missing or does not read. A given
    // "cptPstId" must be a braced UUID; an empty one counts as none.
    bool read(const QVariantMap &map);

    QString songId() const;
};
