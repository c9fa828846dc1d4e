/*
 * Builds each memory's initial preset offline. createDefaultMemory loads a fresh engine memory
 * from the plug-in beside the program and fills it with the descriptor's database components.
 * writeInitialPresets then asks each such memory for its whole preset and writes the "PstData"
 * bytes through memFiles under the memory's "initialize" name.
 */
#include "initialPresets.h"

#include "deviceDescriptor.h"
#include "interfaces.h"
#include "logging.h"
#include "memFiles.h"
#include "memoryPlugins.h"

std::unique_ptr<QObject> createDefaultMemory(
    const QString &programFolder, const QString &memId, const descItem &mem)
{
    std::unique_ptr<QObject> object(loadPluginObject(enginePluginPath(programFolder)));
    IData *memory = qobject_cast<IData *>(object.get());
    QVariantMap create{{QStringLiteral("id"), QVariantMap{{QStringLiteral("mem"), memId}}},
        {QStringLiteral("isLink"), false}};
    // If the object has no IData interface or refuses the create, null is returned and the
    // unique_ptr frees the loaded object.
    if (!memory || !memory->set(QStringLiteral("cmd_CreateMem"), create))
        return nullptr;
    for (const QString &uid : mem.childNames()) {
        const descItem *cpt = mem.child(uid);
        QVariantMap component;
        if (!findDatabaseComponent(programFolder, cpt->value(QStringLiteral("file")),
                cpt->value(QStringLiteral("cpt")), component))
            return nullptr;
        // The component number is the child's key read as decimal; a key that is no number gives 0
        // here.
        component.insert(QStringLiteral("cpt"), qulonglong(uid.toULong()));
        if (!memory->add(QStringLiteral("cmd_Cpt"), component)) {
            qCDebug(lcMemory, "initialPresets::createDefaultMemory() cannot add %s/%s",
                qUtf8Printable(memId), qUtf8Printable(uid));
            return nullptr;
        }
    }
    return object;
}

bool writeInitialPresets(
    const QString &programFolder, const deviceDescriptor &descriptor, const QString &folder)
{
    descItem mems;
    if (!descriptor.getMems(mems))
        return false;
    const memFiles files(folder);
    for (const QString &memId : mems.childNames()) {
        const descItem *mem = mems.child(memId);
        const QString name = mem->value(QStringLiteral("initialize"));
        if (name.isEmpty())
            continue;
        // Each memory is built anew and freed at the end of its turn; files written for earlier
        // memories stay when a later one fails.
        std::unique_ptr<QObject> object = createDefaultMemory(programFolder, memId, *mem);
        QVariantMap preset;
        if (!object
            || !qobject_cast<IData *>(object.get())->get(QStringLiteral("cmd_Preset"), preset)
            || !files.writePreset(preset.value(QStringLiteral("PstData")).toByteArray(), name)) {
            qCDebug(lcMemory, "initialPresets::writeInitialPresets() cannot write %s",
                qUtf8Printable(name));
            return false;
        }
    }
    return true;
}
