#pragma once

#include "xmlHelpers.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

// The editor's view items and meter items as the tables in its external-file
// folder describe them. Every key is text and compared as text: "0", "00" and
// "" are three different keys, so a row is found from a parameter only when
// each of its number fields is the plain decimal text of that number. Values
// are the file's texts, unconverted. Entering a present key replaces its value.

// Get key "CptName/ElmNo/ElmX/ElmY/PrmNo/PrmIdx/PrmType" (a view-only row adds
// "/viewOnly", which no parameter builds) -> texts in GetColumn order.
using GetTable = QMap<QString, QStringList>;
enum GetColumn {
    GetItemName,
    GetAbstType,
    GetRelateFunc,
    GetSpaceErase,
    GetAddUnit,
    GetColumnCount
};

// Expanded item name -> texts in SetColumn order.
using SetTable = QMap<QString, QStringList>;
enum SetColumn {
    SetCptName,
    SetElmNo,
    SetElmX,
    SetElmY,
    SetPrmNo,
    SetPrmIdx,
    SetPrmType,
    SetAbstType,
    SetDefaultSetType,
    SetCapitalLetter,
    SetSmallLetter,
    SetRelatePrm,
    SetColumnCount
};

// "CptName/index" -> texts in MeterColumn order.
using MeterTable = QMap<QString, QStringList>;
enum MeterColumn { MeterItemName, MeterAbstMeterType, MeterReverse, MeterColumnCount };

// "mem/cpt" in decimal -> the component's name up to its first "_".
using ComponentNameTable = QMap<QString, QString>;

// A table file larger than this is skipped like an unreadable one.
constexpr qint64 maxAbstractorTableFileSize = 4 * 1024 * 1024;

// The whole file, when it can be opened and holds at most
// maxAbstractorTableFileSize bytes; otherwise false and `out` untouched.
bool readWholeFile(QByteArray &out, const QString &path);

// The path of a file that the file list names, when the name is relative and
// the file, links resolved, lies inside `folder`; otherwise false.
bool tableFilePath(QString &path, const QString &folder, const QString &fileName);

// Enter one expanded row (a file row's attributes with its position and index
// filled in); always true.
bool addGetRow(GetTable &table, const attributeMap &row);
bool addSetRow(SetTable &table, const attributeMap &row);
bool addMeterRow(MeterTable &table, const attributeMap &row);

// One file row into its view items: xNum x yNum positions, each with PrmIdx
// indexes when PrmIdx is above 0, named base_x_y_j (or base_x_y).
bool expandViewItemRow(GetTable &getTable, SetTable &setTable, const attributeMap &row);
// One meter row into IndexNum meter items named base_j.
bool expandMeterRow(MeterTable &meterTable, const attributeMap &row);

// Reads the file list, the view item table files it enables and the meter
// table from `extFileDir` into the tables. `filesRead` counts the table files
// (listed files and the meter table) that were read. Always true.
bool readAbstractorTables(GetTable &getTable, SetTable &setTable, MeterTable &meterTable,
    int &filesRead, const QString &extFileDir);

// out = "mem/cpt" in decimal; always true.
bool makeMemCptKey(QString &out, unsigned mem, unsigned cpt);
// out = the text before the first "_", the whole text without one; always true.
bool componentNamePrefix(QString &out, const QString &name);
