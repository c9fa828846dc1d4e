#pragma once

#include "pnlCollection.h"

// The pages of the smartphone panel and the controls of a page: a fixed
// number of children, listed by one command, all reset by "cmd_Init" whatever
// key the request holds, and written and read back in key order.
class scpCollection : public pnlCollection
{
public:
    // Whether every child could be made.
    bool isComplete() const { return m_complete; }

    bool getList(const QString &cmd, QVariantMap &keys, QList<QVariantMap> &list) override;
    bool set(const QString &cmd, QVariantMap &map) override;
    bool saveProject(const QString &cmd, QDomElement &parent) override;
    bool loadProject(const QString &cmd, const QDomElement &element) override;

protected:
    scpCollection(basedItem *owner, const QString &keyName, const QString &listCmd);

    void build(quint32 count, const childMaker &make);

private:
    QString m_listCmd;
    bool m_complete = false;
};
