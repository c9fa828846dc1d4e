#pragma once

#include "basedItem.h"

#include <QVariantMap>

class libVMemAdapter;

// One control of a smartphone-panel page: its record (the label, the
// assignment code and, for a pause control, the value it sets) and its
// assignment. A song control keeps its player settings as a preset of the
// adapter, known by the id in "cptPstId".
class scpPrm : public basedItem
{
public:
    // `key` is the control's "scpPrmIndex"; the control starts unassigned.
    scpPrm(const QString &key, libVMemAdapter *adapter, basedItem *owner);

    bool get(const QString &cmd, QVariantMap &map) override;
    bool set(const QString &cmd, QVariantMap &map) override;
    bool saveProject(const QString &cmd, QDomElement &parent) override;
    bool loadProject(const QString &cmd, const QDomElement &element) override;

private:
    bool read(QVariantMap &map);
    bool assign(const QVariantMap &request);
    bool assignParameter(quint32 code, const QVariantMap &request);
    bool assignPause(const QVariantMap &request);
    bool assignRecall(const QVariantMap &request);
    bool assignSong(const QVariantMap &request);
    void commit(quint32 code, const QVariantMap &assignment);
    void reset();
    void clearAssignment();

    QVariantMap m_record;
    QVariantMap m_assignment;
    libVMemAdapter *m_adapter;
};
