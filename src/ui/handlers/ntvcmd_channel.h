#pragma once

#include "ntvcmd.h"

// Tells a page how the device's channels are grouped ("get_ch_info"): per
// channel list one entry per position, type "1" where a pair whose switch is
// on joins two positions. Answered at once from the page descriptor's pairs
// and the model's current switches.
class ntvcmd_channel : public ntvcmd
{
    Q_OBJECT
public:
    using ntvcmd::ntvcmd;

    bool exec(const QString &cmd, const QDomDocument &request, const QString &htmlType) override;

private:
    // `count` entries of a row fed by the block's pairs, two positions per
    // pair. Every position is written, so the lists stay aligned; false when
    // the block, one of its pairs or a switch could not be had.
    bool pairedRow(const QString &block, int count, QStringList &entries);
};
