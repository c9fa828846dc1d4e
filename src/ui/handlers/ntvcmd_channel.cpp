/*
 * Answers "get_ch_info" with six position lists: "input", "matrix", "output", "priority1",
 * "priority2" and "dca". loadSwitches turns the descriptor's pair addresses into "cmd_Prm" queries
 * once per descriptor object, and readSwitches reads the switches again on every request.
 * pairedRow then builds each row. The "input" list has 8 unpaired positions, 6 fed by "ST_Input"
 * pairs and 10 more unpaired, 24 in all; "dca" is 8 unpaired. The result is "ng" when a block,
 * pair or switch is missing, but every list still has its full length.
 */
#include "ntvcmd_channel.h"

#include "interfaces.h"
#include "jsonText.h"
#include "pageValues.h"
#include "uiDescContainer.h"

#include <algorithm>

namespace {

constexpr int kRow = 8; // positions of a list, and of each part of "input"
constexpr int kInputPairs = 6; // the "input" positions 9 to 14
// The enum's order indexes both blockNames and switches.
enum block { inputBlock, matrixBlock, outputBlock };
const char *const blockNames[] = {"ST_Input", "Matrix", "Output"};

// Both entry texts are built once into statics, so each call returns a reference to the same
// shared string.
const QString &entry(bool paired)
{
    static const auto make = [](bool on) {
        return jsonReply(R"({"type":"%1","label":"%2"})")
            .text(on ? QStringLiteral("1") : QStringLiteral("0"))
            .text(QString())
            .toString();
    };
    static const QString unpairedEntry = make(false);
    static const QString pairedEntry = make(true);
    return paired ? pairedEntry : unpairedEntry;
}

void appendUnpaired(QStringList &entries, int count)
{
    for (int i = 0; i < count; ++i)
        entries << entry(false);
}

} // namespace

bool ntvcmd_channel::exec(const QString &cmd, const QDomDocument &, const QString &htmlType)
{
    // Any other command is accepted and ignored.
    if (cmd != QLatin1String("get_ch_info"))
        return true;
    const bool loaded = loadSwitches();
    const pairSwitches none;
    // When the descriptor does not load, every row is fed by an empty block whose listed is false,
    // so every position is unpaired and the result is "ng".
    const pairSwitches &inputs = loaded ? switches[inputBlock] : none;
    const pairSwitches &matrices = loaded ? switches[matrixBlock] : none;
    const pairSwitches &outputs = loaded ? switches[outputBlock] : none;
    // The matrix fills three lists from the same switches: read once.
    const switchStates matrixStates = readSwitches(matrices, kRow);

    bool complete = true;
    QStringList input;
    appendUnpaired(input, kRow);
    // The six middle "input" positions read at most three "ST_Input" pairs.
    complete &= pairedRow(inputs, readSwitches(inputs, kInputPairs), kInputPairs, input);
    appendUnpaired(input, 2 + kRow);

    QStringList matrix, output, priority1, priority2, dca;
    complete &= pairedRow(matrices, matrixStates, kRow, matrix);
    complete &= pairedRow(outputs, readSwitches(outputs, kRow), kRow, output);
    // Both priority lists are built from the matrix switches, the same way as "matrix", so they
    // always match it.
    complete &= pairedRow(matrices, matrixStates, kRow, priority1);
    complete &= pairedRow(matrices, matrixStates, kRow, priority2);
    appendUnpaired(dca, kRow);

    emit signalNotify(
        jsonReply(R"({"cmd":"get_ch_info_reply","guid":"%1","result":"%2","input":[%3],)"
                  R"("matrix":[%4],"output":[%5], "priority1":[%6], "priority2":[%7],"dca":[%8]})")
            .text(devUID)
            .text(resultText(complete))
            .raw(jsonArrayItems(input))
            .raw(jsonArrayItems(matrix))
            .raw(jsonArrayItems(output))
            .raw(jsonArrayItems(priority1))
            .raw(jsonArrayItems(priority2))
            .raw(jsonArrayItems(dca))
            .toString(),
        htmlType);
    return true;
}

bool ntvcmd_channel::loadSwitches()
{
    uiDescriptor *descriptor = nullptr;
    if (!uiDescs || !uiDescs->getDescriptor(&descriptor, devModel, devUID))
        return false;
    // The same descriptor object means the cached queries still hold. A different one, such as a
    // reloaded descriptor, rebuilds all three blocks.
    if (descriptor == switchesOf)
        return true;
    for (int which = inputBlock; which <= outputBlock; ++which) {
        QList<QVariantMap> pairs;
        pairSwitches &block = switches[std::size_t(which)];
        block.listed = blockChannels(pairs, QLatin1String(blockNames[which]));
        block.queries.clear();
        for (const QVariantMap &pair : std::as_const(pairs)) {
            QVariantMap query;
            // An address that does not parse keeps an empty query in its place, so later queries
            // stay aligned with their pairs; readSwitches reports it as nullopt.
            if (!pageValues::addressToPrmQuery(
                    pair.value(QStringLiteral("address")).toString(), query))
                query.clear();
            block.queries.append(query);
        }
    }
    // Set only after all three blocks are rebuilt.
    switchesOf = descriptor;
    return true;
}

ntvcmd_channel::switchStates ntvcmd_channel::readSwitches(const pairSwitches &block, int count)
{
    // A row of `count` positions starts a pair on each odd one; pairs past
    // those are never shown, so never read.
    const qsizetype shown = std::min(block.queries.size(), qsizetype(count + 1) / 2);
    switchStates states;
    states.reserve(shown);
    for (qsizetype i = 0; i < shown; ++i) {
        // A copy, since get writes "val" into the query and the cached one must stay as built.
        QVariantMap query = block.queries.at(i);
        if (query.isEmpty() || !iData || !iData->get(QStringLiteral("cmd_Prm"), query))
            states.append(std::nullopt);
        else
            states.append(query.value(QStringLiteral("val")).toBool());
    }
    return states;
}

bool ntvcmd_channel::pairedRow(
    const pairSwitches &block, const switchStates &states, int count, QStringList &entries)
{
    bool complete = block.listed;
    int pair = 0;
    for (int position = 1; position <= count;) {
        // Each pair starts on an odd position; a block with too few pairs
        // leaves the rest unpaired.
        bool on = false;
        // Only odd positions take a pair; an even position reached here is the second half of an
        // off pair and is written unpaired without taking one.
        if (position % 2 == 1) {
            if (pair < states.size() && states.at(pair).has_value())
                on = *states.at(pair);
            else
                complete = false;
            ++pair;
        }
        // An on pair at the row's last position cannot join two and is shown unpaired. For
        // example, count 8 with states {true, false, true, nullopt} gives 1,1,0,0,1,1,0,0, and the
        // nullopt at position 7 makes the row incomplete.
        if (on && position < count) {
            entries << entry(true) << entry(true);
            position += 2;
        } else {
            entries << entry(false);
            position += 1;
        }
    }
    return complete;
}
