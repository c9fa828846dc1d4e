#include "ntvcmd_channel.h"

#include "jsonText.h"

namespace {

constexpr int kRow = 8; // positions of a list, and of each part of "input"
constexpr int kInputPairs = 6; // the "input" positions 9 to 14

QString entry(bool paired)
{
    return jsonReply(R"({"type":"%1","label":"%2"})")
        .text(paired ? QStringLiteral("1") : QStringLiteral("0"))
        .text(QString())
        .toString();
}

void appendUnpaired(QStringList &entries, int count)
{
    for (int i = 0; i < count; ++i)
        entries << entry(false);
}

} // namespace

bool ntvcmd_channel::exec(const QString &cmd, const QDomDocument &, const QString &htmlType)
{
    if (cmd != QLatin1String("get_ch_info"))
        return true;
    bool complete = true;
    QStringList input;
    appendUnpaired(input, kRow);
    complete &= pairedRow(QStringLiteral("ST_Input"), kInputPairs, input);
    appendUnpaired(input, 2 + kRow);

    const QString matrixBlock = QStringLiteral("Matrix");
    QStringList matrix, output, priority1, priority2, dca;
    complete &= pairedRow(matrixBlock, kRow, matrix);
    complete &= pairedRow(QStringLiteral("Output"), kRow, output);
    complete &= pairedRow(matrixBlock, kRow, priority1);
    complete &= pairedRow(matrixBlock, kRow, priority2);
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

bool ntvcmd_channel::pairedRow(const QString &block, int count, QStringList &entries)
{
    QList<QVariantMap> pairs;
    bool complete = blockChannels(pairs, block);
    int pair = 0;
    for (int position = 1; position <= count;) {
        // Each pair starts on an odd position; a block with too few pairs
        // leaves the rest unpaired.
        bool on = false;
        if (position % 2 == 1) {
            if (pair < pairs.size()) {
                const QString address = pairs.at(pair).value(QStringLiteral("address")).toString();
                if (!getPrmBool(address, on)) {
                    on = false;
                    complete = false;
                }
            } else {
                complete = false;
            }
            ++pair;
        }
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
