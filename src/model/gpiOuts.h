#pragma once

#include "gpiCollection.h"

// One GPI output.
class gpiOut : public gpiChannel
{
public:
    explicit gpiOut(const QVariantMap &settings, basedItem *owner);

    bool check(const QVariantMap &request, QVariantMap &next) const override;
};

// The device's GPI outputs ("outputs" of the descriptor's "GPI" element). A
// load sets each channel from its usable "gpiOut" element as a request
// would.
class gpiOuts : public gpiCollection
{
public:
    // The folder and UID are not used.
    gpiOuts(deviceDescriptor *descriptor, const QString &wkFolder, const QString &devUID,
        basedItem *owner);

protected:
    gpiChannel *makeChannel(quint32 number) override;
    void applyElements(const QList<QDomElement> &elements) override;
};
