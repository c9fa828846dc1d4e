/*
 * Checks the byte buffer and parameter list that protocol messages are built from. The buffer
 * cases cover reads and copies that return zero or fail without writing when they run past the
 * bytes, big-endian appends, SLIP framing and its inverse, and a moved-from source. A protocol
 * byte sum is checked against a byte-by-byte reference. The parameter cases check that copies are
 * deep and that a block is the count, each parameter's raw form and a trailing sum byte. They also
 * check that parameters announced by a short block keep their indices without being stored.
 */
#include "protocol/proByteArray.h"
#include "protocol/parameterData.h"
#include "protocol/protocol.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <utility>

TEST(ProByteArray, ReadsOutsideTheBytesGiveZeroAndTouchNothing)
{
    // Five bytes, 01 02 03 04 41, so the last whole 32-bit word starts at offset 1.
    const ProByteArray bytes = ProByteArray::fromByteArray(QByteArray::fromHex("0102030441"));
    // Offset 1 takes bytes 1 to 4 most significant first: 02 03 04 41.
    EXPECT_EQ(bytes.readU32(1), 0x02030441u);
    EXPECT_EQ(bytes.readU32(2), 0u); // three bytes left
    // A 16-bit read at offset 4 needs bytes 4 and 5, and byte 5 does not exist.
    EXPECT_EQ(bytes.readU16(4), 0u);
    EXPECT_EQ(bytes.readU8(5), 0u);
    // A negative offset also reads as zero rather than before the buffer.
    EXPECT_EQ(bytes.readU8(-1), 0u);
    // The string runs from the offset to the end, here the single byte 0x41.
    EXPECT_EQ(bytes.readString(4), QStringLiteral("A"));
    EXPECT_EQ(bytes.readString(5), QString()); // at the length

    // 0xEE marks the target so a failed read can be seen to leave it untouched.
    quint8 target[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    // readBytes takes a count then an offset: 4 bytes from offset 2 need 6 of the 5.
    EXPECT_FALSE(bytes.readBytes(target, 4, 2));
    EXPECT_EQ(target[0], 0xEE);
    // With the flag set, the two bytes 01 02 land reversed as 02 01.
    EXPECT_TRUE(bytes.readBytes(target, 2, 0, true)); // big-endian to host order
    EXPECT_EQ(target[0], 0x02);
    EXPECT_EQ(target[1], 0x01);

    ProByteArray copy;
    // copyRange takes a count then an offset: 2 bytes from offset 4 would end at 6, past 5.
    EXPECT_FALSE(bytes.copyRange(copy, 2, 4));
    // INT_MAX + 1 overflows a 32-bit int, so the end check must not wrap round to a small value
    // and pass.
    EXPECT_FALSE(bytes.copyRange(copy, INT_MAX, 1)); // would wrap in 32 bits
    // Neither refused copy wrote anything into the target.
    EXPECT_TRUE(copy.isEmpty());
    // 2 bytes from offset 3 are 04 41.
    EXPECT_TRUE(bytes.copyRange(copy, 2, 3));
    EXPECT_EQ(copy.toByteArray(), QByteArray::fromHex("0441"));
}

TEST(ProByteArray, AppendsAreBigEndianAndReversible)
{
    // Each append writes its value most significant byte first, one after another.
    ProByteArray bytes;
    ASSERT_TRUE(bytes.appendU8(0x01));
    ASSERT_TRUE(bytes.appendU16(0x0203));
    ASSERT_TRUE(bytes.appendU32(0x04050607));
    // -2.5 is written as its IEEE 754 double bits, C004000000000000.
    ASSERT_TRUE(bytes.appendDouble(-2.5));
    // é becomes its two UTF-8 bytes C3 A9.
    ASSERT_TRUE(bytes.appendUtf8(QStringLiteral("\u00e9")));
    const quint8 host[2] = {0x0A, 0x0B};
    // With the flag set, the host bytes 0A 0B land reversed as 0B 0A.
    ASSERT_TRUE(bytes.append(host, 2, true));
    EXPECT_EQ(bytes.toByteArray(), QByteArray::fromHex("01020304050607C004000000000000C3A90B0A"));
}

TEST(ProByteArray, ManySmallAppendsKeepEveryByte)
{
    // Growth is geometric: a megabyte byte by byte stays fast and whole.
    ProByteArray bytes;
    // 1 << 20 is 1048576 single-byte appends; quint8(i * 7) keeps the low byte, so the values wrap
    // and vary.
    for (int i = 0; i < (1 << 20); ++i)
        ASSERT_TRUE(bytes.appendU8(quint8(i * 7)));
    ASSERT_EQ(bytes.length(), 1 << 20);
    // Samples every 4099th byte instead of reading all of them back.
    for (int i = 0; i < (1 << 20); i += 4099)
        ASSERT_EQ(bytes.readU8(i), quint8(i * 7));
}

TEST(ProByteArray, SlipRoundTripsEveryByteValue)
{
    // The 256 values include C0 and DB, the two bytes that SLIP escapes.
    QByteArray body;
    for (int i = 0; i < 256; ++i)
        body += char(i);
    body += body; // specials at both ends of a run as well
    ProByteArray frame = ProByteArray::fromByteArray(body);
    ASSERT_TRUE(frame.slipEncode());
    // 512 + 4 + 2: the two copies of C0 and of DB each grow by one byte when escaped, and an end
    // byte sits at each side.
    EXPECT_EQ(frame.length(), body.size() + 4 + 2);
    EXPECT_EQ(frame.readU8(0), 0xC0);
    EXPECT_EQ(frame.readU8(frame.length() - 1), 0xC0);
    // Between the two end bytes no C0 may remain, or a receiver would cut the frame there.
    EXPECT_FALSE(frame.toByteArray().mid(1, frame.length() - 2).contains(char(0xC0)));
    // Decoding has to undo the escapes exactly, giving back all 512 bytes.
    ASSERT_TRUE(frame.slipDecode());
    EXPECT_EQ(frame.toByteArray(), body);
}

// The frame's exact bytes wherever the bytes to escape sit: first, last,
// adjacent, alone, or nowhere.
TEST(ProByteArray, SlipFramesEscapeEachEndAndEscapeByteWhereItStands)
{
    // Each case pairs a body with its exact frame, both as hex.
    const struct
    {
        const char *body;
        const char *frame;
    } cases[] = {
        {"", "C0C0"},
        {"0102", "C00102C0"},
        {"C0", "C0DBDCC0"},
        {"DB", "C0DBDDC0"},
        {"C001", "C0DBDC01C0"},
        {"01DB", "C001DBDDC0"},
        {"C0DBDBC0", "C0DBDCDBDDDBDDDBDCC0"},
        {"01C002DB03", "C001DBDC02DBDD03C0"},
    };
    // C0 inside the body becomes DB DC and DB becomes DB DD; an empty body still gives both end
    // bytes, C0 C0.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.body);
        ProByteArray frame = ProByteArray::fromByteArray(QByteArray::fromHex(c.body));
        ASSERT_TRUE(frame.slipEncode());
        // The frame is compared as uppercase hex so that it matches the case strings.
        EXPECT_EQ(frame.toByteArray().toHex().toUpper(), QByteArray(c.frame));
    }
}

// The sum is taken a word at a time: every length around the word and fold
// sizes, and long runs of 0xFF that would overflow a lane folded too late,
// must give the plain byte sum.
TEST(Protocol, ByteSumIsTheLowByteOfThePlainSum)
{
    // 3000 varied bytes from i * 37 + 11, cut to their low byte.
    QByteArray bytes;
    for (int i = 0; i < 3000; ++i)
        bytes += char(i * 37 + 11);
    // One MiB of 0xFF, the byte that drives a running sum up fastest.
    const QByteArray allSet(1 << 20, char(0xFF));
    // Reference sum byte by byte; a quint32 holds 255 * 2^20 without overflow, and only the low
    // byte is returned.
    const auto plainSum = [](const QByteArray &data, int count) {
        quint32 sum = 0;
        for (int i = 0; i < count; ++i)
            sum += quint8(data[i]);
        return quint8(sum);
    };
    const auto *data = reinterpret_cast<const quint8 *>(bytes.constData());
    // Every count from 0 to 2100, so each remainder after whole words is met many times.
    for (int count = 0; count <= 2100; ++count)
        ASSERT_EQ(protocol::byteSum(data, count), plainSum(bytes, count)) << count;
    // For 0xFF bytes the low byte is 255 * count mod 256: 1023 gives 01, 1024 gives 00 and 1025
    // gives FF.
    for (const int count : {1023, 1024, 1025, 1 << 20}) {
        ASSERT_EQ(protocol::byteSum(reinterpret_cast<const quint8 *>(allSet.constData()), count),
            plainSum(allSet, count))
            << count;
    }
}

TEST(ProByteArray, MovedBufferLeavesTheSourceEmpty)
{
    // The source is built from the three bytes abc.
    ProByteArray from = ProByteArray::fromByteArray("abc");
    ProByteArray to = std::move(from);
    EXPECT_EQ(to.toByteArray(), QByteArray("abc"));
    // After the move the source holds no bytes.
    EXPECT_TRUE(from.isEmpty());
}

TEST(ParameterDatas, CopyIsDeepAndBlockCarriesTheSum)
{
    ParameterDatas list;
    // Two parameters: a U8 of 5 and the byte string abc.
    list.append(new ParameterData);
    list[0]->setU8(5);
    list.append(new ParameterData);
    list[1]->setString(QStringLiteral("abc"));

    ParameterDatas copy;
    // copyTo fills the target list with copies of the parameters.
    ASSERT_TRUE(list.copyTo(copy));
    // Rewriting the original afterwards must leave the copy's first parameter at 5.
    list[0]->setU16(7);
    ASSERT_EQ(copy.size(), 2);
    EXPECT_EQ(copy[0]->toU8(), 5);
    EXPECT_EQ(copy[1]->toString(), QStringLiteral("abc"));

    ProByteArray block;
    ASSERT_TRUE(copy.toBlock(block));
    // Count 0002, U8 01 05, byte string 80 with length 00000003 and abc, then B1: the low byte of
    // 0x1B1, the sum of all bytes before it.
    EXPECT_EQ(block.toByteArray(), QByteArray::fromHex("000201058000000003616263B1"));
}

// A byte string held in the caller's array must read and write exactly as one
// copied into the form, and a later setter must drop it.
TEST(ParameterData, SharedBytesReadAndWriteAsCopiedBytes)
{
    // An empty value, a value with an embedded NUL, and 5000 bytes of the SLIP end byte.
    const QByteArray cases[] = {QByteArray(), QByteArray("abc\0def", 7),
        QByteArray(5000, char(protocol::kSlipEnd))};
    for (const QByteArray &value : cases) {
        SCOPED_TRACE(value.size());
        ParameterData shared;
        ParameterData copied;
        // setSharedBytes refers to the caller's array; setBytes takes a copy.
        ASSERT_TRUE(shared.setSharedBytes(value));
        ASSERT_TRUE(copied.setBytes(value.constData(), int(value.size())));
        ProByteArray sharedForm;
        ProByteArray copiedForm;
        ASSERT_TRUE(shared.appendRawTo(sharedForm));
        ASSERT_TRUE(copied.appendRawTo(copiedForm));
        EXPECT_EQ(sharedForm.toByteArray(), copiedForm.toByteArray());
        EXPECT_EQ(shared.rawLength(), copied.rawLength());
        EXPECT_EQ(shared.type(), copied.type());
        EXPECT_EQ(shared.toU32(), copied.toU32());
        const double sharedDouble = shared.toDouble();
        const double copiedDouble = copied.toDouble();
        // The two doubles are compared bit for bit, which also holds where == would fail, as on
        // NaN.
        EXPECT_EQ(std::memcmp(&sharedDouble, &copiedDouble, sizeof sharedDouble), 0);
        EXPECT_EQ(shared.toString(), copied.toString());
        ProByteArray sharedValue;
        ProByteArray copiedValue;
        ASSERT_TRUE(shared.toBytes(sharedValue));
        ASSERT_TRUE(copied.toBytes(copiedValue));
        EXPECT_EQ(sharedValue.toByteArray(), copiedValue.toByteArray());

        ParameterData copy;
        // Copying a shared-bytes parameter has to give the same raw form as the copied one.
        ASSERT_TRUE(shared.copyTo(copy));
        ProByteArray copyForm;
        ASSERT_TRUE(copy.appendRawTo(copyForm));
        EXPECT_EQ(copyForm.toByteArray(), copiedForm.toByteArray());

        // A setter after setSharedBytes replaces the shared value.
        ASSERT_TRUE(shared.setU8(9));
        // Raw length 2 is the type byte 01 plus the one value byte 09.
        EXPECT_EQ(shared.rawLength(), 2);
        ProByteArray replaced;
        ASSERT_TRUE(shared.appendRawTo(replaced));
        EXPECT_EQ(replaced.toByteArray(), QByteArray::fromHex("0109"));
    }
}

namespace {

// One stored parameter, then three announced but absent, as a short block
// arrives.
struct ShortBlockParameters : ::testing::Test
{
    // Holds one U8 of 5 followed by three absent parameters, rebuilt before each test.
    ParameterDatas list;
    void SetUp() override { fill(list); }
    // Also used by tests that need a fresh list of their own.
    static void fill(ParameterDatas &parameters)
    {
        auto *parameter = new ParameterData;
        parameter->setU8(5);
        parameters.append(parameter);
        // Grows the list by three indices without storing a parameter for them.
        parameters.appendAbsent(3);
    }
    // Collects each parameter's type byte in index order; an absent one reads as 0.
    static QList<quint8> types(const ParameterDatas &parameters)
    {
        QList<quint8> types;
        for (const ParameterData *parameter : parameters)
            types.append(parameter->type());
        return types;
    }
};

} // namespace

// The session copies every received block for its receiver: the count must
// survive the copy, and the absent parameters stay uncounted in memory.
TEST_F(ShortBlockParameters, CopyKeepsTheAbsentTailWithoutStoringIt)
{
    ParameterDatas copy;
    // The copy has to keep all four indices but store only the one real parameter.
    ASSERT_TRUE(list.copyTo(copy));
    ASSERT_EQ(copy.size(), 4);
    EXPECT_EQ(copy.storedCount(), 1);
    EXPECT_EQ(types(copy), (QList<quint8>{protocol::TypeU8, 0, 0, 0}));
    // An absent parameter still counts as one raw byte, its type byte.
    EXPECT_EQ(copy.at(3)->rawLength(), 1);
    EXPECT_FALSE(copy.isAbsent(0));
    EXPECT_TRUE(copy.isAbsent(3));

    ProByteArray block;
    ASSERT_TRUE(copy.toBlock(block));
    // Count 0004, U8 01 05, one 00 per absent parameter, then 0A: 0 + 4 + 1 + 5 = 10.
    EXPECT_EQ(block.toByteArray(), QByteArray::fromHex("000401050000000A"));
}

TEST_F(ShortBlockParameters, WritesAfterOrIntoTheAbsentTailKeepEveryIndex)
{
    // Each case writes to a fresh list and gives the types expected afterwards.
    struct Case
    {
        const char *name;
        std::function<void(ParameterDatas &)> write;
        QList<quint8> types;
    };
    // The new parameter goes after the absent tail, and the empty indices 1 to 3 stay as they are.
    const Case cases[] = {
        {"appended after it",
            [](ParameterDatas &l) {
                auto *parameter = new ParameterData;
                parameter->setU16(7);
                l.append(parameter);
            },
            {protocol::TypeU8, 0, 0, 0, protocol::TypeU16}},
        {"written into it", [](ParameterDatas &l) { l[2]->setU32(9); },
            {protocol::TypeU8, 0, protocol::TypeU32, 0}},
        {"more absent ones", [](ParameterDatas &l) { l.appendAbsent(2); },
            {protocol::TypeU8, 0, 0, 0, 0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ParameterDatas row;
        fill(row);
        c.write(row);
        EXPECT_EQ(types(row), c.types);
        // clear drops real and absent parameters alike.
        row.clear();
        EXPECT_TRUE(row.isEmpty());
    }
}

// An exchange that reads past a count it did not check reads zeros, never
// through a null pointer.
TEST_F(ShortBlockParameters, ReadsOutsideTheListGiveTheEmptyParameter)
{
    // Before the start, just past the end, and far past the end.
    for (const qsizetype index : {qsizetype(-1), list.size(), qsizetype(70000)}) {
        SCOPED_TRACE(index);
        // std::as_const selects the const at(), which gives an empty parameter instead of null.
        const ParameterData *parameter = std::as_const(list).at(index);
        ASSERT_NE(parameter, nullptr);
        EXPECT_EQ(parameter->type(), protocol::TypeNone);
        EXPECT_EQ(parameter->toU32(), 0u);
    }
    // The non-const index operator, by contrast, gives nullptr just past the end.
    EXPECT_EQ(list[list.size()], nullptr);
}
