#pragma once

#include "basedItem.h"

#include <QVariantMap>

#include <memory>

class libVMemAdapter;
class scpPrms;

// One page of the smartphone panel: its name, its template and its controls.
class scpPage : public basedItem
{
public:
    // `map` holds the page's "scpPage".
    scpPage(const QVariantMap &map, libVMemAdapter *adapter, basedItem *owner);
    ~scpPage() override;

    bool isComplete() const;

    bool get(const QString &cmd, QVariantMap &map) override;
    bool set(const QString &cmd, QVariantMap &map) override;
    bool saveProject(const QString &cmd, QDomElement &parent) override;
    bool loadProject(const QString &cmd, const QDomElement &element) override;

private:
    bool change(const QVariantMap &map);
    bool reset();
    bool resetControls();
    void notifyModified();

    QVariantMap m_record;
    std::unique_ptr<scpPrms> m_controls;
};
