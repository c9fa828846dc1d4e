#pragma once

#include "basedItem.h"

// The wall-panel library collection while the libraries are not kept yet: it
// holds no library, so a configuration change or a project save brings none
// in line, and every other library command is refused.
class pnlLibsStandIn : public basedItem
{
public:
    using basedItem::basedItem;

    bool getList(const QString &cmd, QVariantMap &, QList<QVariantMap> &list) override
    {
        if (cmd != QLatin1String("cmd_PnlLib"))
            return false;
        list.clear();
        return true;
    }
};
