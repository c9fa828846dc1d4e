#pragma once

#include "descriptorCache.h"
#include "deviceDescriptor.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <memory>

// The device descriptors a process needs: each model's file is read once and
// shared by every device of that model; devices are indexed by their UID.
// Descriptors handed out stay valid for the container's life. Main thread only.
class descContainer
{
public:
    descContainer() = default;
    virtual ~descContainer() = default;
    Q_DISABLE_COPY_MOVE(descContainer)

    // The model's descriptor for the device, read from "<model>.dev" in
    // `folder` on first use. False, with nothing read or changed, for a missing
    // output, an empty model or UID, or a model name that is no safe file name;
    // false, with nothing cached, when the file does not load.
    bool loadDescriptor(deviceDescriptor **descriptor, const QString &model, const QString &devUid,
        const QString &folder);
    bool removeDevice(const QString &devUid);

    // As loadDescriptor, for an input/output unit attached to the device: the
    // descriptor must name `model` itself as its "_model", so that a file
    // holding another model's descriptor is refused like a damaged one.
    bool loadUnitDescriptor(deviceDescriptor **descriptor, const QString &model,
        const QString &devUid, const QString &folder);

    // The descriptor loadUnitDescriptor would hand out (cached, or read from
    // `folder` into `probe`), without caching anything; null when it would fail.
    const deviceDescriptor *findUnitDescriptor(const QString &model, const QString &folder,
        std::unique_ptr<deviceDescriptor> &probe) const;

    // Insert "descItem" for an indexed device or a cached model.
    bool descriptorByUid(QVariantMap &map, const QString &devUid) const;
    bool descriptorByModel(QVariantMap &map, const QString &model) const;

    // One map per device (ascending UID) or model (ascending name).
    bool listByUid(QList<QVariantMap> &list) const;
    bool listByModel(QList<QVariantMap> &list) const;

    static QString descriptorPath(const QString &model, const QString &folder);

private:
    static bool describesModel(const deviceDescriptor &descriptor, const QString &model);

    descriptorCache<deviceDescriptor> cache;
};

// A descriptor travels in value maps under "descItem" as a borrowed raw
// pointer: the receiver neither deletes nor keeps it.
QVariant descriptorToVariant(deviceDescriptor *descriptor);
deviceDescriptor *descriptorFromMap(const QVariantMap &map);
