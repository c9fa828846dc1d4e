#pragma once

#include <QString>
#include <QtGlobal>

#include <array>

// The 32 library slots of each panel family. Pages count slots 0 to 31; the
// model, the project files and the device know a library only by the fixed
// identifier of its slot, so every slot <-> identifier lookup goes through
// here. Constant data: safe from any thread.

inline constexpr int kLibSlots = 32;

extern const std::array<const char *, kLibSlots> pnlLibGuidTable;
extern const std::array<const char *, kLibSlots> scpLibGuidTable;

// The identifier of a slot; "" for a slot outside 0..31 (negatives too).
QString pnlLibGuid(int slot);
QString scpLibGuid(int slot);
// The slot of an identifier, whatever its letter case; -1 when none matches.
int pnlLibIndex(const QString &guid);
int scpLibIndex(const QString &guid);
int libSlotCount();

// A smartphone page's template: how many switch items its page carries, then
// how many level items (held after the switches in one list).
struct scpTemplate
{
    const char *name;
    qint32 number;
    quint16 switches;
    quint16 levels;
};

extern const std::array<scpTemplate, 4> scpTemplateTable;

// Lookups by number and by exact name (case-sensitive). False, every output
// as the caller set it, when no template matches.
bool scpTemplateName(qint32 number, QString &name, quint16 &switches, quint16 &levels);
bool scpTemplateNo(const QString &name, quint16 &number, quint16 &switches, quint16 &levels);
