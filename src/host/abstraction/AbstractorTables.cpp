/*
 * Loads the abstraction tables from a folder. A file list names table files, whose "ViewItem" rows
 * expand into the get and set tables, and a meter file's "ViewMeterItem" rows expand into the
 * meter table. Each expanded row gives one entry per channel and index, named after the row's
 * ItemName with the position added. Loading is bounded: by file size, by the number of listed
 * files, by requiring paths to stay inside the folder, and by caps on the item totals. A row that
 * does not fit is skipped whole, and loading goes on.
 */
#include "AbstractorTables.h"

#include "fileHelpers.h"

#include <QDir>
#include <QDomNodeList>
#include <QFileInfo>
#include <QSet>

#include <functional>

namespace {

const QString fileListName = QStringLiteral("AbstractorTableFilelist.xml");
const QString meterTableName = QStringLiteral("AbstractorMeterTable.xml");

// A file list naming the same big file over and over must not keep start-up
// busy: each file is read once, and only so many of them.
constexpr int maxListedTableFiles = 256;

// One row of a few numbers can ask for any number of items; the tables stop
// growing here and a row that does not fit is left out whole.
constexpr qint64 maxViewItems = 65536;
// The cap covers the whole meter table: a row is refused as soon as its items would take the table
// past it.
constexpr qint64 maxMeterItems = 16384;

// An attribute that is missing or empty counts the same and gives the fallback.
QString textOr(const attributeMap &row, const QString &key, const QString &fallback)
{
    const QString text = row.value(key);
    return text.isEmpty() ? fallback : text;
}

// Empty or non-numeric text counts as 0.
qint64 number(const attributeMap &row, const QString &key)
{
    return row.value(key).toLongLong(nullptr, 10);
}

// Calls action on every element with this tag anywhere in the document, in document order, with
// its attributes collected into a row.
bool forEachRow(const QByteArray &bytes, const QString &tagName,
    const std::function<void(const attributeMap &)> &action)
{
    const QDomNodeList elements = domFromBytes(bytes).elementsByTagName(tagName);
    for (int i = 0; i < elements.size(); ++i) {
        attributeMap row;
        getElementAttributes(elements.at(i).toElement(), row);
        action(row);
    }
    return true;
}

} // namespace

// The size is checked again after reading, because the file can grow between the check and the
// read. out is written only when both checks pass.
bool readWholeFile(QByteArray &out, const QString &path)
{
    // A pipe or device has no size to check and might never end.
    const QFileInfo info(path);
    if (!info.isFile() || info.size() > maxAbstractorTableFileSize)
        return false;
    QByteArray bytes;
    if (!readFile(bytes, path) || bytes.size() > maxAbstractorTableFileSize)
        return false;
    out = bytes;
    return true;
}

// Refuses empty, absolute and ".." names before touching the disk. Both paths are then made
// canonical, which resolves links and gives an empty text for a file that does not exist. A link
// that leads outside the folder is refused by the prefix test.
bool tableFilePath(QString &path, const QString &folder, const QString &fileName)
{
    if (fileName.isEmpty() || QDir::isAbsolutePath(fileName)
        || fileName.split(QLatin1Char('/')).contains(QStringLiteral("..")))
        return false;
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    const QString canonicalFile
        = QFileInfo(folder + QLatin1Char('/') + fileName).canonicalFilePath();
    if (canonicalFolder.isEmpty() || canonicalFile.isEmpty()
        || !canonicalFile.startsWith(canonicalFolder + QLatin1Char('/')))
        return false;
    path = canonicalFile;
    return true;
}

// The key is the seven address fields joined with '/', with "/viewOnly" added for view-only rows.
// For example: "PEQ/0/1/2/3/0/4". An empty RelateFunction is stored as "None".
bool addGetRow(GetTable &table, const attributeMap &row)
{
    QStringList key;
    for (const char *field : {"CptName", "ElmNo", "ElmX", "ElmY", "PrmNo", "PrmIdx", "PrmType"})
        key << row.value(QString::fromLatin1(field));
    if (row.value(QStringLiteral("ViewOnly")) == QLatin1String("viewOnly"))
        key << QStringLiteral("viewOnly");
    table.insert(key.join(QLatin1Char('/')),
        {row.value(QStringLiteral("ItemName")), row.value(QStringLiteral("AbstType")),
            textOr(row, QStringLiteral("RelateFunction"), QStringLiteral("None")),
            row.value(QStringLiteral("SpaceErase")), row.value(QStringLiteral("AddUnit"))});
    return true;
}

// Keyed by ItemName, the value holds the nine fields in order, then capitalLetter and smallLetter
// (default "0"), then RelatePrm (default "None").
bool addSetRow(SetTable &table, const attributeMap &row)
{
    QStringList value;
    for (const char *field : {"CptName", "ElmNo", "ElmX", "ElmY", "PrmNo", "PrmIdx", "PrmType",
             "AbstType", "DefaultSetType"})
        value << row.value(QString::fromLatin1(field));
    value << textOr(row, QStringLiteral("capitalLetter"), QStringLiteral("0"))
          << textOr(row, QStringLiteral("smallLetter"), QStringLiteral("0"))
          << textOr(row, QStringLiteral("RelatePrm"), QStringLiteral("None"));
    table.insert(row.value(QStringLiteral("ItemName")), value);
    return true;
}

// The key has the form "CptName/Index", which is the form that resolveMeterPoint builds from a
// component's name and a meter index.
bool addMeterRow(MeterTable &table, const attributeMap &row)
{
    table.insert(row.value(QStringLiteral("CptName")) + QLatin1Char('/')
            + row.value(QStringLiteral("Index")),
        {row.value(QStringLiteral("ItemName")), row.value(QStringLiteral("AbstMeterType")),
            row.value(QStringLiteral("Reverse"))});
    return true;
}

// A row with a non-positive xNum or yNum is skipped without error. Otherwise the item count is
// xNum × yNum × max(PrmIdx, 1), and each factor is at most 65536, so the product fits in qint64.
// The count must fit in the room left in the set table. For example, xNum 4, yNum 2 and PrmIdx 3
// give 24 items named Base_x_y_j; with PrmIdx 0 they give 8 items named Base_x_y, keeping the
// row's own PrmIdx.
bool expandViewItemRow(GetTable &getTable, SetTable &setTable, const attributeMap &row)
{
    const qint64 xNum = number(row, QStringLiteral("xNum"));
    const qint64 yNum = number(row, QStringLiteral("yNum"));
    const qint64 indexNum = number(row, QStringLiteral("PrmIdx"));
    if (xNum <= 0 || yNum <= 0)
        return true;
    if (xNum > maxViewItems || yNum > maxViewItems || indexNum > maxViewItems
        || xNum * yNum * qMax<qint64>(indexNum, 1) > maxViewItems - setTable.size())
        return false;

    const QString base = row.value(QStringLiteral("ItemName"));
    attributeMap item = row;
    for (qint64 x = 0; x < xNum; ++x) {
        for (qint64 y = 0; y < yNum; ++y) {
            const QString position
                = QStringLiteral("%1_%2_%3").arg(base, QString::number(x), QString::number(y));
            item.insert(QStringLiteral("ElmX"), QString::number(x));
            item.insert(QStringLiteral("ElmY"), QString::number(y));
            if (indexNum <= 0) {
                item.insert(QStringLiteral("ItemName"), position);
                addGetRow(getTable, item);
                addSetRow(setTable, item);
                continue;
            }
            for (qint64 j = 0; j < indexNum; ++j) {
                item.insert(QStringLiteral("ItemName"),
                    QStringLiteral("%1_%2").arg(position, QString::number(j)));
                item.insert(QStringLiteral("PrmIdx"), QString::number(j));
                addGetRow(getTable, item);
                addSetRow(setTable, item);
            }
        }
    }
    return true;
}

// IndexNum entries are named Base_j, with Index j. A value of zero, negative or not numeric adds
// nothing.
bool expandMeterRow(MeterTable &meterTable, const attributeMap &row)
{
    const qint64 indexNum = number(row, QStringLiteral("IndexNum"));
    if (indexNum > maxMeterItems - meterTable.size())
        return false;
    const QString base = row.value(QStringLiteral("ItemName"));
    attributeMap item = row;
    for (qint64 j = 0; j < indexNum; ++j) {
        item.insert(
            QStringLiteral("ItemName"), QStringLiteral("%1_%2").arg(base, QString::number(j)));
        item.insert(QStringLiteral("Index"), QString::number(j));
        addMeterRow(meterTable, item);
    }
    return true;
}

// The file list comes first. Each FileData row must be enabled, must name a path inside the
// folder, must not have been read before, and must be within the file cap. The meter file is read
// afterwards. filesRead counts every table file read, and a missing list or meter file is simply
// skipped.
bool readAbstractorTables(GetTable &getTable, SetTable &setTable, MeterTable &meterTable,
    int &filesRead, const QString &extFileDir)
{
    filesRead = 0;
    QByteArray bytes;
    if (readWholeFile(bytes, extFileDir + QLatin1Char('/') + fileListName)) {
        QSet<QString> readPaths;
        forEachRow(bytes, QStringLiteral("FileData"), [&](const attributeMap &fileData) {
            QString path;
            QByteArray table;
            if (number(fileData, QStringLiteral("Enable")) == 0
                || !tableFilePath(path, extFileDir, fileData.value(QStringLiteral("FileName")))
                || readPaths.contains(path) || readPaths.size() >= maxListedTableFiles
                || !readWholeFile(table, path))
                return;
            readPaths.insert(path);
            ++filesRead;
            forEachRow(table, QStringLiteral("ViewItem"),
                [&](const attributeMap &row) { expandViewItemRow(getTable, setTable, row); });
        });
    }
    if (readWholeFile(bytes, extFileDir + QLatin1Char('/') + meterTableName)) {
        ++filesRead;
        forEachRow(bytes, QStringLiteral("ViewMeterItem"),
            [&](const attributeMap &row) { expandMeterRow(meterTable, row); });
    }
    return true;
}

// For example, mem 1 and cpt 20010 give "1/20010", the two-part form that statusChanged splits
// back into mem and cpt.
bool makeMemCptKey(QString &out, unsigned mem, unsigned cpt)
{
    out = QStringLiteral("%1/%2").arg(mem).arg(cpt);
    return true;
}

// The text before the first '_', or the whole name if it has none. For example,
// "PEQ_PEQ_GraphLine" gives "PEQ".
bool componentNamePrefix(QString &out, const QString &name)
{
    out = name.section(QLatin1Char('_'), 0, 0);
    return true;
}
