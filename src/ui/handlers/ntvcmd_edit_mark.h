#pragma once

#include "ntvcmd.h"

// The project's edit mark for the pages: answered on "get_edit_mark" and
// pushed to "preset_panel" whenever the hub reports a new value. Until the
// first report the mark reads as not set.
class ntvcmd_edit_mark : public ntvcmd
{
    Q_OBJECT
public:
    using ntvcmd::ntvcmd;

    bool exec(const QString &cmd, const QDomDocument &request, const QString &htmlType) override;
    bool notify(const QString &name, const QVariantMap &data) override;

private:
    QString markText() const;

    bool editMark = false;
};
