/*
 * Builds a scratch parameter memory from the engine plugin, registers the virtual components in
 * it, and then forwards commands to it. The constructor loads the plugin and creates the memory
 * first. Only when that succeeds does it look up the table's components in their databases, add
 * them and reset the configuration to defaults. get, set and getList pass through to the engine
 * and return false while there is no engine, except the cmd_Cpt list, which is served from the
 * descriptions built here.
 */
#include "vCptMems.h"

#include "logging.h"
#include "memoryPlugins.h"

#include <QCoreApplication>

namespace {

struct virtualComponent
{
    const char *database;
    const char *cptName;
    // Number the component is given in the memory; its text is also the key of its description in
    // m_components.
    quint32 cpt;
};

// The speaker-processor names really have two blanks before the digit.
const virtualComponent virtualComponents[] = {
    {"AudioPlayerIF", "SD Player IF", 1},
    {"SpeakerProcessor", "Speaker Processor  1 Way", 2},
    {"SpeakerProcessor", "Speaker Processor  2 Way", 3},
};

} // namespace

vCptMems::vCptMems()
    : vCptMems(QCoreApplication::applicationDirPath())
{ }

vCptMems::vCptMems(const QString &programFolder)
{
    // On failure m_memory stays null, so every forwarded call returns false and the component list
    // stays empty.
    if (!createMemory(programFolder)) {
        qCDebug(lcMemory).noquote() << "vCptMems::vCptMems() create virtual memory error";
        return;
    }
    createComponents(programFolder);
    cfgDefault();
}

vCptMems::~vCptMems()
{
    // Deletes the plugin object; m_memory is the interface pointer of that same object, so it is
    // not deleted separately.
    delete m_memoryObject;
}

bool vCptMems::createMemory(const QString &programFolder)
{
    QObject *object = loadPluginObject(enginePluginPath(programFolder));
    IData *memory = object ? qobject_cast<IData *>(object) : nullptr;
    QVariantMap request{{QStringLiteral("id"), QVariantMap()}, {QStringLiteral("isLink"), false}};
    // The plugin object is deleted here when it is not an IData or refuses to create the memory;
    // deleting a null object does nothing.
    if (!memory || !memory->set(QStringLiteral("cmd_CreateMem"), request)) {
        delete object;
        return false;
    }
    m_memoryObject = object;
    m_memory = memory;
    return true;
}

void vCptMems::createComponents(const QString &programFolder)
{
    for (const virtualComponent &row : virtualComponents) {
        const QString cptName = QString::fromLatin1(row.cptName);
        QVariantMap component;
        // A component missing from its database is skipped, and so is one the memory refuses to
        // add, so a type can be absent from the list.
        if (!findDatabaseComponent(
                programFolder, QString::fromLatin1(row.database), cptName, component))
            continue;
        component.insert(QStringLiteral("cpt"), row.cpt);
        if (!m_memory->add(QStringLiteral("cmd_Cpt"), component))
            continue;
        QVariantMap description{{QStringLiteral("cpt"), row.cpt},
            {QStringLiteral("cptName"), cptName},
            {QStringLiteral("cptDbName"), component.value(QStringLiteral("dbName")).toString()},
            {QStringLiteral("cptFirmName"),
                component.value(QStringLiteral("firmName")).toString()}};
        // The cmd_Cpt read refills component; when the read fails, the description has no
        // cptShName.
        if (m_memory->get(QStringLiteral("cmd_Cpt"), component))
            description.insert(
                QStringLiteral("cptShName"), component.value(QStringLiteral("name")).toString());
        // Keyed by the number's text, so the list comes out in the order "1", "2", "3".
        m_components.insert(QString::number(row.cpt), description);
    }
}

bool vCptMems::get(const QString &cmd, QVariantMap &map)
{
    return m_memory && m_memory->get(cmd, map);
}

bool vCptMems::set(const QString &cmd, QVariantMap &map)
{
    return m_memory && m_memory->set(cmd, map);
}

bool vCptMems::getList(const QString &cmd, QVariantMap &keys, QList<QVariantMap> &list)
{
    if (cmd == QLatin1String("cmd_Cpt")) {
        // Appends to whatever the list already holds, and ignores keys.
        list.append(m_components.values());
        return true;
    }
    return m_memory && m_memory->getList(cmd, keys, list);
}

bool vCptMems::cfgDefault()
{
    QVariantMap empty;
    return set(QStringLiteral("cmd_CfgDefault"), empty);
}

QMutex &vCptMems::mutex()
{
    return m_mutex;
}
