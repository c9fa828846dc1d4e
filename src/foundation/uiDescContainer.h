#pragma once

#include "descriptorCache.h"
#include "uiDescriptor.h"

#include <QString>

// The page descriptors of the devices the pages edit: each model's "<model>.dui"
// in the editor's folder is read once and shared by every device of that model;
// devices are indexed by their GUID. Descriptors handed out stay valid for the
// container's life. Main thread only.
class uiDescContainer
{
public:
    explicit uiDescContainer(const QString &folder);
    virtual ~uiDescContainer() = default;
    Q_DISABLE_COPY_MOVE(uiDescContainer)

    // The model's descriptor for the device, loaded on first use. False, with
    // nothing read or changed, for a missing output, an empty model or GUID, or
    // a model name that is no safe file name; false, with nothing cached, when
    // the file does not load (the next request reads it again).
    bool getDescriptor(uiDescriptor **descriptor, const QString &model, const QString &guid);

    // As getDescriptor, indexed under no device: a lookup in a model's
    // parameters leaves every device read through the model it had.
    bool getModelDescriptor(uiDescriptor **descriptor, const QString &model);

    // The model of the device's descriptor; `model` unchanged for a GUID that
    // was never loaded. Always true.
    bool nameForKey(QString &model, const QString &guid) const;

    QString descriptorPath(const QString &model) const;

private:
    const QString folder;
    descriptorCache<uiDescriptor> cache;
};
