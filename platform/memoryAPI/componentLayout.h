#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QVector>

#include <memory>

// The shape of one component kind as its database describes it: elements with
// their x/y position counts, and per element the parameters with their limits,
// unit, flag word and display form. The engine builds every component from it.

// Display form of a value in "str".
struct prmFormat
{
    double scale = 1;      // the value is divided by this before display
    int decimals = 0;      // digits after the point
    bool frequency = false; // 1000 and above are written in kHz with a "k"
    QStringList texts;     // a value names an entry: "OFF", "ON", ...
    bool hasInfinity = false;
    double infinity = 0;   // this value displays as "INFINITY" ("-INFINITY" below zero)
};

struct prmLayout
{
    quint16 prmNo = 0;
    QString name;
    quint8 type = 0; // 1 to 12
    quint32 count = 1; // indexes 0 .. count-1
    double def = 0;
    double min = 0;
    double max = 0;
    double step = 1;
    QString defText; // type 11 only
    int maxLength = 0; // type 11 only: bytes including the terminating zero
    QString unit;
    quint32 flags = 0;
    quint16 exbit = 0; // default extension bits
    prmFormat format;

    bool isText() const { return type == 11; }
};

struct elmLayout
{
    QString name;
    quint16 xCount = 1;
    quint16 yCount = 1;
    QVector<prmLayout> prms;      // in rising prmNo
    QVector<quint32> prmOffsets;  // slot of each parameter within one position
    quint32 slotsPerPosition = 0;

    int prmIndex(quint16 prmNo) const;
    quint32 positions() const { return quint32(xCount) * yCount; }
};

struct componentLayout
{
    QString cptName;
    QString dbName;
    QString shortName;
    QVector<elmLayout> elements;

    // "dbName/cptName": identifies the kind in preset data.
    QString kind() const { return dbName + QLatin1Char('/') + cptName; }
};

// The key of a database map that carries the layout to the engine.
inline constexpr const char *cptLayoutKey = "cptLayout";

// Reads and checks a layout from a database map ("cptName", "dbName" and the
// layout under cptLayoutKey). Returns null with `error` set when anything is
// missing, out of range or inconsistent.
std::shared_ptr<const componentLayout> parseComponentLayout(const QVariantMap &map,
                                                            QString &error);

// The range a value of the given type can hold on the wire.
bool typeRange(quint8 type, double &lowest, double &highest);
