/*
 * Maps devices and models to deviceDescriptor objects held in a descriptorCache. The load methods
 * obtain a model's descriptor and index it under the device's UID, and the unit variants also
 * require the descriptor to name that model. The query methods hand descriptors out in
 * QVariantMaps as raw pointers under "descItem", which descriptorFromMap turns back into pointers.
 */
#include "descContainer.h"

#include "logging.h"

#include <QDir>

namespace {

const QString descItemKey = QStringLiteral("descItem");

} // namespace

bool descContainer::loadDescriptor(deviceDescriptor **descriptor, const QString &model,
    const QString &devUid, const QString &folder)
{
    return cache.obtain(descriptor, model, devUid, descriptorPath(model, folder),
        "descContainer::loadDescriptor()");
}

bool descContainer::loadUnitDescriptor(deviceDescriptor **descriptor, const QString &model,
    const QString &devUid, const QString &folder)
{
    return cache.obtain(descriptor, model, devUid, descriptorPath(model, folder),
        "descContainer::loadUnitDescriptor()", &descContainer::describesModel);
}

const deviceDescriptor *descContainer::findUnitDescriptor(
    const QString &model, const QString &folder, std::unique_ptr<deviceDescriptor> &probe) const
{
    return cache.find(model, descriptorPath(model, folder), probe, &descContainer::describesModel);
}

// A unit is bound with the components and presets its descriptor lists; a
// file holding another model's descriptor would bind it with none of the
// parameters the editor asks of that model.
bool descContainer::describesModel(const deviceDescriptor &descriptor, const QString &model)
{
    QString named;
    // Kind 0 is "Dev" and its attribute 1 is "_model". Without a "Dev" element, `named` stays
    // empty and matches no model name that obtain accepts, since obtain refuses an empty model
    // first.
    descriptor.getAttribute(0, deviceDescAttrName(0, 1), named);
    if (named == model)
        return true;
    qCDebug(lcFoundation).noquote()
        << "descContainer::describesModel() descriptor of another model";
    return false;
}

bool descContainer::removeDevice(const QString &devUid)
{
    // Only the UID's index entry is removed; the model's descriptor stays cached for other
    // devices, and a UID that was never indexed is not a failure.
    cache.removeKey(devUid);
    return true;
}

bool descContainer::descriptorByUid(QVariantMap &map, const QString &devUid) const
{
    const auto it = cache.keyIndex().constFind(devUid);
    if (it == cache.keyIndex().cend())
        return false;
    // The index already holds the pointer wrapped as a variant, so it is inserted as stored.
    map.insert(descItemKey, it.value());
    return true;
}

bool descContainer::descriptorByModel(QVariantMap &map, const QString &model) const
{
    deviceDescriptor *descriptor = cache.modelIndex().value(model, nullptr);
    if (!descriptor)
        return false;
    map.insert(descItemKey, descriptorToVariant(descriptor));
    return true;
}

bool descContainer::listByUid(QList<QVariantMap> &list) const
{
    const QVariantMap &devices = cache.keyIndex();
    for (auto it = devices.cbegin(); it != devices.cend(); ++it) {
        // Entries are appended to whatever `list` already holds.
        list.append({{QStringLiteral("cmd_UuidDesc"), QString()},
            {QStringLiteral("devUID"), it.key()}, {descItemKey, it.value()}});
    }
    return true;
}

bool descContainer::listByModel(QList<QVariantMap> &list) const
{
    const QMap<QString, deviceDescriptor *> &models = cache.modelIndex();
    for (auto it = models.cbegin(); it != models.cend(); ++it) {
        list.append(
            {{QStringLiteral("cmd_ModelDesc"), QString()}, {QStringLiteral("devModel"), it.key()},
                {descItemKey, descriptorToVariant(it.value())}});
    }
    return true;
}

QString descContainer::descriptorPath(const QString &model, const QString &folder)
{
    // For example, model "A1" in folder "/data" gives "/data/A1.dev".
    return QDir(folder).filePath(QStringLiteral("%1.dev").arg(model));
}

QVariant descriptorToVariant(deviceDescriptor *descriptor)
{
    return descriptorCache<deviceDescriptor>::toVariant(descriptor);
}

deviceDescriptor *descriptorFromMap(const QVariantMap &map)
{
    const QVariant value = map.value(descItemKey);
    // A missing "descItem" gives an invalid variant, and a value of any other type also fails this
    // check, so both yield null.
    if (value.metaType() != QMetaType::fromType<void *>())
        return nullptr;
    return static_cast<deviceDescriptor *>(value.value<void *>());
}
