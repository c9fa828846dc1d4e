#pragma once

#include "ntvcmd.h"

#include <array>
#include <optional>

class uiDescriptor;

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
    // The pair switches of one block of the descriptor, as model queries in
    // address order; an empty query for an address that does not parse.
    struct pairSwitches
    {
        bool listed = false; // the descriptor has the block
        QList<QVariantMap> queries;
    };
    // Each switch as read now; nullopt where it could not be had.
    using switchStates = QList<std::optional<bool>>;

    // The pairs are read from the descriptor once it has loaded: a page asks
    // again and again, and the descriptor never changes once loaded. False
    // while it does not load.
    bool loadSwitches();
    // The switches of the pairs a row of `count` positions shows.
    switchStates readSwitches(const pairSwitches &block, int count);
    // `count` entries of a row fed by the block's pairs, two positions per
    // pair. Every position is written, so the lists stay aligned; false when
    // the block, one of its pairs or a switch could not be had.
    static bool pairedRow(
        const pairSwitches &block, const switchStates &states, int count, QStringList &entries);

    const uiDescriptor *switchesOf = nullptr;
    std::array<pairSwitches, 3> switches; // "ST_Input", "Matrix", "Output"
};
