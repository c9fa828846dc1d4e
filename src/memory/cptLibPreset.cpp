/*
 * Stores a live component's preset to component-library files, and recalls one into its twin in
 * the virtual memory, always under the virtual memory's mutex. Both paths begin with startOn,
 * which finds the real component on the hub, locates the twin with the same short name, and copies
 * the real preset data into it. store then writes the twin's parameters out, while recall reads a
 * file's parameters into the twin. The twin's lock word and a file's "mask" convert into each
 * other field by field, and a store writes a plain "ce3" file, a masked "ce3p" file, or both.
 */
#include "cptLibPreset.h"

#include "componentLibraryFile.h"
#include "mapGetters.h"
#include "outputPath.h"
#include "vCptMems.h"

#include <QList>
#include <QMutexLocker>
#include <QPair>

namespace {

const QString plainSuffix = QStringLiteral("ce3");
const QString maskedSuffix = QStringLiteral("ce3p");
const QString presetCmd = QStringLiteral("cmd_CptPreset");

// The "flags" of "cmd_CptPreset" choose its fields.
constexpr quint32 nameField = 1;
constexpr quint32 lockField = 2;
constexpr quint32 dataField = 4;
constexpr quint32 everyField = nameField | lockField | dataField;

// Eight two-bit fields cover all sixteen bits of the lock.
constexpr int lockFields = 8;

// Each two-bit field of the lock as its mask entry: 01 "1", 11 "2", else "0".
QStringList maskOfLock(quint16 lock)
{
    QStringList mask;
    for (int field = 0; field < lockFields; ++field) {
        // For example lock 7 gives "2/1/0/0/0/0/0/0": field 0 holds 11 and field 1 holds 01. The
        // pattern 10 also gives "0".
        const int bits = (lock >> (2 * field)) & 3;
        mask.append(bits == 1 ? QStringLiteral("1")
                : bits == 3   ? QStringLiteral("2")
                              : QStringLiteral("0"));
    }
    return mask;
}

quint16 lockOfMask(const QStringList &mask)
{
    quint16 lock = 0;
    // The inverse of maskOfLock, so "2/1" gives 7 again. Entries past the eighth, and entries
    // other than 1 or 2, set nothing.
    for (int field = 0; field < lockFields && field < mask.size(); ++field) {
        const int entry = mask.at(field).toInt();
        if (entry == 1)
            lock |= quint16(1u << (2 * field));
        else if (entry == 2)
            lock |= quint16(3u << (2 * field));
    }
    return lock;
}

bool hasNonZeroEntry(const QStringList &mask)
{
    // Entries that are no number count as zero: "0/abc" is false and "0/2" is true.
    for (const QString &entry : mask) {
        bool number = false;
        if (entry.toInt(&number) != 0 && number)
            return true;
    }
    return false;
}

QString fileNameOf(const QString &path)
{
    // Without a "/" the whole path is the file name.
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// The file name up to its first ".".
QString presetNameOf(const QString &path)
{
    const QString name = fileNameOf(path);
    // A name without a "." is kept whole. For example "/d/lib.v2.ce3" and "/d/lib" both give
    // "lib", while "/d/.ce3" gives an empty name, which store and recall refuse.
    return name.left(name.indexOf(QLatin1Char('.')));
}

// Where the file of `suffix` goes. When both files are written, a path that
// names either of them names the pair; otherwise the path keeps its own name
// and only gains the suffix it lacks.
QString libraryPath(const QString &path, const QString &suffix, bool bothFiles)
{
    const QString name = fileNameOf(path);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString own = dot < 0 ? QString() : name.mid(dot + 1);
    // With both files, "/d/a.ce3" gives "/d/a.ce3p" for the masked file. With one file,
    // "/d/a.ce3p" asked for "ce3" gives "/d/a.ce3p.ce3", and "/d/a" gives "/d/a.ce3".
    if (own == suffix)
        return path;
    if (bothFiles && (own == plainSuffix || own == maskedSuffix))
        return path.left(path.size() - own.size()) + suffix;
    return path + QLatin1Char('.') + suffix;
}

} // namespace

// A hub that is null or no IData leaves m_hub null, and then every store and recall fails in
// startOn.
cptLibPreset::cptLibPreset(vCptMems &virtualMemory, QObject *hub)
    : m_virtualMemory(virtualMemory)
    , m_hub(hub ? qobject_cast<IData *>(hub) : nullptr)
{ }

bool cptLibPreset::store(QVariantMap &result, const QVariantMap &request)
{
    // The twin is read, renamed and written out under this one lock for the whole store.
    QMutexLocker locker(&m_virtualMemory.mutex());
    twin found;
    quint16 lock = 0;
    if (!startOn(found, request) || !readLock(lock, found))
        return false;
    QStringList mask;
    // A locked twin writes only the masked file, with the mask taken from its lock. An unlocked
    // twin writes the plain file, plus a masked file when the request's "cptLibMask" has a nonzero
    // entry.
    const bool plainFile = lock == 0;
    bool maskedFile = !plainFile;
    if (!plainFile) {
        mask = maskOfLock(lock);
    } else {
        QString text;
        getMapString(text, request, "cptLibMask");
        if (!text.isEmpty())
            mask = text.split(QLatin1Char('/'));
        maskedFile = hasNonZeroEntry(mask);
    }

    QString path;
    if (!getMapString(path, request, "cptLibPath"))
        return false;
    const QString name = presetNameOf(path);
    // The twin is renamed to the file's name before anything is written, so presetResult reports
    // the new name. A later failure leaves the rename in place.
    if (name.isEmpty() || !setName(found, name))
        return false;
    const bool bothFiles = plainFile && maskedFile;
    QList<QPair<QString, QString>> targets; // path and mask of each file, in writing order
    if (plainFile)
        targets.append({libraryPath(path, plainSuffix, bothFiles), QStringLiteral("0")});
    if (maskedFile)
        targets.append({libraryPath(path, maskedSuffix, bothFiles), mask.join(QLatin1Char('/'))});
    // Every target is judged before the first is written, so a refused path
    // leaves no half of a pair behind.
    for (const auto &target : targets) {
        if (!isOutputFilePath(target.first))
            return false;
    }

    // The document is filled once, and that same document goes to each target with its own mask.
    componentLibraryFile file(found.fullName);
    if (!presetResult(result, found) || !fillDocument(file, found))
        return false;
    // A write that fails after the checks still fails the store; a file
    // written before it stays.
    for (const auto &target : targets) {
        if (!file.write(target.first, target.second))
            return false;
    }
    return true;
}

bool cptLibPreset::recall(QVariantMap &result, const QVariantMap &request)
{
    QMutexLocker locker(&m_virtualMemory.mutex());
    twin found;
    QString path;
    if (!startOn(found, request) || !getMapString(path, request, "cptLibPath"))
        return false;
    const QString name = presetNameOf(path);
    componentLibraryFile file;
    // The preset name comes from the path, not from the file's contents.
    if (name.isEmpty() || !file.read(path))
        return false;
    // Parameters are written into the twin as they are read, so the twin is already changed when
    // the file is rejected at a later component.
    const bool sameKind = file.readParameters(
        found.fullName, [&](QVariantMap &parameter) { writeParameter(found, parameter); });
    if (!sameKind)
        return false;
    // The twin's lock comes from the file's mask, so a plain file, whose mask is "0", leaves the
    // twin unlocked.
    QVariantMap preset{{QStringLiteral("cpt"), found.id}, {QStringLiteral("name"), name},
        {QStringLiteral("cptLock"), QVariant::fromValue<quint16>(lockOfMask(file.mask()))},
        {QStringLiteral("flags"), nameField | lockField}};
    return m_virtualMemory.set(presetCmd, preset) && presetResult(result, found);
}

// The real component's current preset copied into its twin.
bool cptLibPreset::startOn(twin &found, const QVariantMap &request)
{
    const QStringList address
        = request.value(QStringLiteral("cptLibAddr")).toString().split(QLatin1Char('/'));
    // The address must hold at least "mem/cpt"; further pieces are ignored.
    if (!m_hub || address.size() < 2)
        return false;
    found.mem = address.at(0);
    found.cpt = address.at(1);
    QVariantMap component{{QStringLiteral("mem"), found.mem}, {QStringLiteral("cpt"), found.cpt}};
    QString shortName;
    if (!m_hub->get(QStringLiteral("cmd_Cpt"), component)
        || !getMapString(shortName, component, "name") || !findTwin(found, shortName))
        return false;
    // With the data field as flags, only the real preset's data is read; it is then set on the
    // twin, whose id replaces the real "cpt".
    component.insert(QStringLiteral("flags"), dataField);
    if (!m_hub->get(presetCmd, component))
        return false;
    component.insert(QStringLiteral("cpt"), found.id);
    return m_virtualMemory.set(presetCmd, component);
}

bool cptLibPreset::findTwin(twin &found, const QString &shortName)
{
    QVariantMap keys;
    QList<QVariantMap> twins;
    if (!m_virtualMemory.getList(QStringLiteral("cmd_Cpt"), keys, twins))
        return false;
    // The first twin with a matching short name decides the search. If it lacks a database name, a
    // component name or "cpt", the search fails rather than trying the next twin.
    for (const QVariantMap &candidate : twins) {
        QString candidateName;
        if (!getMapString(candidateName, candidate, "cptShName") || candidateName != shortName)
            continue;
        QString database;
        QString component;
        if (!getMapString(database, candidate, "cptDbName")
            || !getMapString(component, candidate, "cptName")
            || !candidate.contains(QStringLiteral("cpt")))
            return false;
        found.id = candidate.value(QStringLiteral("cpt"));
        // fullName, "database/component", names the library file's "Component" and is checked
        // against it on recall.
        found.fullName = database + QLatin1Char('/') + component;
        return true;
    }
    return false;
}

bool cptLibPreset::readLock(quint16 &lock, const twin &found)
{
    QVariantMap preset{{QStringLiteral("cpt"), found.id}, {QStringLiteral("flags"), lockField}};
    return m_virtualMemory.get(presetCmd, preset) && getMapUShort(lock, preset, "cptLock");
}

bool cptLibPreset::setName(const twin &found, const QString &name)
{
    QVariantMap preset{{QStringLiteral("cpt"), found.id}, {QStringLiteral("name"), name},
        {QStringLiteral("flags"), nameField}};
    return m_virtualMemory.set(presetCmd, preset);
}

// Every parameter of every element at each of its positions, in the engine's
// order.
bool cptLibPreset::fillDocument(componentLibraryFile &file, const twin &found)
{
    QVariantMap keys{{QStringLiteral("cpt"), found.id}};
    QList<QVariantMap> elements;
    if (!m_virtualMemory.getList(QStringLiteral("cmd_Elm"), keys, elements))
        return false;
    // The element number is its place in the list, and its "xPos" and "yPos" are read as position
    // counts. For example an element with 2 and 3 gives six positions: (0,0), (0,1), (0,2), (1,0),
    // (1,1) and (1,2).
    for (int elm = 0; elm < elements.size(); ++elm) {
        quint16 xCount = 0;
        quint16 yCount = 0;
        if (!getMapUShort(xCount, elements.at(elm), "xPos")
            || !getMapUShort(yCount, elements.at(elm), "yPos"))
            return false;
        for (int x = 0; x < xCount; ++x) {
            for (int y = 0; y < yCount; ++y) {
                QVariantMap position{{QStringLiteral("cpt"), found.id},
                    {QStringLiteral("elm"), elm}, {QStringLiteral("xPos"), x},
                    {QStringLiteral("yPos"), y}};
                QList<QVariantMap> parameters;
                if (!m_virtualMemory.getList(QStringLiteral("cmd_Prm"), position, parameters))
                    return false;
                for (const QVariantMap &parameter : parameters) {
                    // A single parameter that appendParameter refuses fails the whole store before
                    // any file is written.
                    if (!file.appendParameter(parameter))
                        return false;
                }
            }
        }
    }
    return true;
}

// A value the twin refuses is left as it was; the rest of the file still
// counts.
void cptLibPreset::writeParameter(const twin &found, QVariantMap &request)
{
    // The request gains the twin's id as "cpt", the one key that readParameters leaves out.
    request.insert(QStringLiteral("cpt"), found.id);
    m_virtualMemory.set(QStringLiteral("cmd_Prm"), request);
}

bool cptLibPreset::presetResult(QVariantMap &result, const twin &found)
{
    QVariantMap preset{{QStringLiteral("cpt"), found.id}, {QStringLiteral("flags"), everyField}};
    if (!m_virtualMemory.get(presetCmd, preset))
        return false;
    // The result names the real component's "mem" and "cpt", not the twin's id, together with the
    // twin's preset fields.
    result = {{QStringLiteral("mem"), found.mem}, {QStringLiteral("cpt"), found.cpt},
        {QStringLiteral("flags"), everyField},
        {QStringLiteral("PstData"), preset.value(QStringLiteral("PstData"))},
        {QStringLiteral("name"), preset.value(QStringLiteral("name"))},
        {QStringLiteral("cptLock"), preset.value(QStringLiteral("cptLock"))}};
    return true;
}
