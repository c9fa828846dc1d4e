#pragma once

#include "pnlCollection.h"

class libVMemAdapter;

// The assignment slots of one panel item, keyed by "pnlPrmNo".
class pnlPrms : public pnlCollection
{
public:
    // `map` holds the number of slots as "pnlPrmsNum".
    pnlPrms(const QVariantMap &map, libVMemAdapter *adapter, basedItem *owner);

    bool isValid() const { return m_valid; }

    bool getList(const QString &cmd, QVariantMap &keys, QList<QVariantMap> &list) override;
    bool saveProject(const QString &cmd, QDomElement &parent) override;
    bool loadProject(const QString &cmd, const QDomElement &element) override;

private:
    bool m_valid = false;
};
