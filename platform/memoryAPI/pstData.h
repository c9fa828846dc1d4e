#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

// The "PstData" blobs of the engine, version 1. PstData.md in this folder is
// the layout; this codec is its only implementation in the engine.

enum class pstContent : quint8 {
    values = 1,
    exbits = 2,
    filter = 3,
    componentPreset = 4,
};

// One entry. Values and component presets use the whole address, type and
// value; extension bits the address and exbit; a filter the element position
// and selected.
struct pstEntry
{
    quint16 elm = 0;
    quint16 x = 0;
    quint16 y = 0;
    quint16 prmNo = 0;
    quint32 index = 0;
    quint8 type = 0;
    double num = 0;
    QString text;
    quint16 exbit = 0;
    bool selected = true;
};

struct pstComponent
{
    QString kind;
    quint16 ordinal = 0;
    QString name;       // component preset only
    quint16 cptLock = 0; // component preset only
    QVector<pstEntry> entries;
};

struct pstDocument
{
    pstContent content = pstContent::values;
    QVector<pstComponent> components;
};

// A blob's content handed out piece by piece, so that a memory is written
// straight from its parameters without a document in between. The writer
// walks the source twice (once to size the blob, once to fill it): it must
// give the same answers both times.
class pstSource
{
public:
    virtual ~pstSource() = default;
    virtual pstContent content() const = 0;
    virtual int componentCount() const = 0;
    // Component c's header fields; its entries are not read.
    virtual const pstComponent &header(int c) const = 0;
    virtual quint32 entryCount(int c) const = 0;
    // Sets every field the content writes.
    virtual void entry(int c, quint32 i, pstEntry &out) const = 0;
};

QByteArray writePstData(const pstSource &source);
QByteArray writePstData(const pstDocument &document);

// Parses the whole blob before anything is used: a wrong magic or version,
// an unknown content or type, a truncated or over-long blob, invalid UTF-8 or
// a NaN value refuse it with `error` set.
bool readPstData(const QByteArray &bytes, pstDocument &document, QString &error);
