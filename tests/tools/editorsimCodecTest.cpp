// The editor simulator's own codecs: the frames, the ControlCommands
// documents and the key=value map text, fed from bytes.

#include "codec/controlCommands.h"
#include "codec/frame.h"
#include "codec/keyValueText.h"
#include "codec/meterValue.h"
#include "process/startArguments.h"

#include <gtest/gtest.h>

using namespace editorsim;

namespace {

QByteArray frame(quint32 length, quint8 channel, const QByteArray &payload)
{
    // Builds a frame from a header whose length the caller picks, so rows can state a length that
    // disagrees with the payload, which the bad rows need; the length counts the channel byte plus
    // the payload, so "<a/>" takes 5.
    return frameHeader(length, channel) + payload;
}

// ---- frames: happy flows ----

struct GoodStream
{
    // Names the row in test output through PrintTo below.
    const char *name;
    QByteArray bytes;
    // The frames the reader must give for the whole stream, in order.
    QList<FrameReader::Frame> frames;
};

void PrintTo(const GoodStream &row, std::ostream *os)
{
    *os << row.name;
}

class FrameReaderGood : public ::testing::TestWithParam<GoodStream>
{
};

// Compares only channel and payload, so the rows need state nothing else about a frame.
bool sameFrames(const QList<FrameReader::Frame> &a, const QList<FrameReader::Frame> &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i].channel != b[i].channel || a[i].payload != b[i].payload)
            return false;
    }
    return true;
}

// The limit of these rows is 16 bytes after the length field.
constexpr quint32 kSmallLimit = 16;

// Every cut of the stream into two reads gives the same frames: a frame
// split anywhere, the length field too, is put together again.
TEST_P(FrameReaderGood, GivesTheSameFramesWhereverTheStreamIsCut)
{
    const GoodStream &row = GetParam();
    // Cut runs from 0 to the full size inclusive, so the first and last passes each feed one empty
    // array as well as the whole stream.
    for (qsizetype cut = 0; cut <= row.bytes.size(); ++cut) {
        SCOPED_TRACE(cut);
        FrameReader reader(kSmallLimit);
        QList<FrameReader::Frame> frames = reader.feed(row.bytes.left(cut));
        frames += reader.feed(row.bytes.mid(cut));
        EXPECT_TRUE(sameFrames(frames, row.frames));
        // After a complete stream nothing may be pending, which catches a reader that keeps a
        // half-read header or payload.
        EXPECT_FALSE(reader.failed());
        EXPECT_FALSE(reader.midFrame());
    }
    // Feeding single bytes splits every frame at every point, the length field included, which
    // two-way cuts alone do not all reach.
    FrameReader byteByByte(kSmallLimit);
    QList<FrameReader::Frame> frames;
    for (char c : row.bytes)
        frames += byteByByte.feed(QByteArray(1, c));
    EXPECT_TRUE(sameFrames(frames, row.frames));
}

INSTANTIATE_TEST_SUITE_P(Rows, FrameReaderGood,
    ::testing::Values(GoodStream{"document", frame(5, 0, "<a/>"), {{0, "<a/>"}}},
        GoodStream{"empty payload", frame(1, 1, {}), {{1, {}}}},
        GoodStream{"control", frame(5, 2, "id=x"), {{2, "id=x"}}},
        GoodStream{"payload holding every byte value kind",
            frame(6, 0, QByteArray("\x00\xff\x0a\x0d\x01", 5)),
            {{0, QByteArray("\x00\xff\x0a\x0d\x01", 5)}}},
        GoodStream{"at the limit", frame(16, 0, QByteArray(15, 'x')), {{0, QByteArray(15, 'x')}}},
        GoodStream{"three frames back to back",
            frame(2, 2, "h") + frame(1, 1, {}) + frame(3, 0, "ab"),
            {{2, "h"}, {1, {}}, {0, "ab"}}}));

TEST(FrameCodec, WritesTheLengthOfChannelAndPayloadBigEndian)
{
    EXPECT_EQ(encodeFrame(Channel::Control, "id=x"), QByteArray("\x00\x00\x00\x05\x02id=x", 9));
    // A 0x1234-byte payload gives a length of 0x1235 because the channel byte is counted too; only
    // the 5 header bytes are checked.
    EXPECT_EQ(encodeFrame(quint8(1), QByteArray(0x1234, 'm')).left(5),
        QByteArray("\x00\x00\x12\x35\x01", 5));
    // The expected bytes show kMaxFrameLength + 1 is 0x800001, so kMaxFrameLength is 0x800000; the
    // header is written even above the cap, which lets the refusal tests build one.
    EXPECT_EQ(frameHeader(kMaxFrameLength + 1, 0), QByteArray("\x00\x80\x00\x01\x00", 5));
}

// ---- frames: rainy day flows ----

struct BadStream
{
    const char *name;
    QByteArray bytes;
    // Counts only the frames ahead of the fault that the reader must still give.
    int framesBefore; // good frames ahead of the fault
    // A piece of text the reader's error message must contain.
    const char *error;
};

void PrintTo(const BadStream &row, std::ostream *os)
{
    *os << row.name;
}

class FrameReaderBad : public ::testing::TestWithParam<BadStream>
{
};

// A fault stops the reader at once: nothing after it is taken, not even a
// good frame, and no buffer waits for the length a bad header announced.
TEST_P(FrameReaderBad, StopsForGoodAtTheFault)
{
    const BadStream &row = GetParam();
    FrameReader reader(kSmallLimit);
    // A good frame is appended after every bad stream, so a count equal to framesBefore proves the
    // reader took nothing past the fault.
    const QList<FrameReader::Frame> frames = reader.feed(row.bytes + frame(2, 0, "a"));
    EXPECT_EQ(frames.size(), row.framesBefore);
    EXPECT_TRUE(reader.failed());
    EXPECT_TRUE(reader.error().contains(QLatin1String(row.error))) << reader.error().toStdString();
    // A later feed of a good frame must also give nothing, so the failure holds for good.
    EXPECT_TRUE(reader.feed(frame(2, 0, "b")).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Rows, FrameReaderBad,
    ::testing::Values(BadStream{"over the limit", frame(17, 0, QByteArray(16, 'x')), 0, "limit"},
        BadStream{"far over the limit", frame(0xFFFFFFFF, 0, "x"), 0, "limit"},
        BadStream{"no channel byte", frame(0, 0, {}).left(4), 0, "channel byte"},
        BadStream{"channel 3", frame(2, 3, "x"), 0, "unknown channel 3"},
        BadStream{"channel 255 after a good frame", frame(2, 2, "h") + frame(2, 255, "x"), 1,
            "unknown channel 255"}));

// A default-built reader uses kMaxFrameLength: a header exactly at the cap waits for its payload
// without failing, while one byte more fails on the header alone.
TEST(FrameReader, RefusesAnOverCapHeaderOfTheRealLimitBeforeItsPayload)
{
    FrameReader reader;
    EXPECT_TRUE(reader.feed(frameHeader(kMaxFrameLength, 0)).isEmpty());
    EXPECT_FALSE(reader.failed());
    FrameReader over;
    over.feed(frameHeader(kMaxFrameLength + 1, 0));
    EXPECT_TRUE(over.failed());
}

// ---- ControlCommands documents ----

TEST(ControlCommandsWriter, WritesOneElementALineWithAttributesInKeyOrder)
{
    // The attributes are written in key order, and each element sits on its own line with one
    // leading space.
    EXPECT_EQ(
        writeControlCommands({{{"command", "disconnect_reply"}, {"id", "D1"}, {"result", "ok"}}}),
        QByteArray("<ControlCommands>\n"
                   " <ControlCommand command=\"disconnect_reply\" id=\"D1\" result=\"ok\"/>\n"
                   "</ControlCommands>\n"));
    // An empty message is written as a bare self-closing ControlCommand element.
    EXPECT_EQ(writeControlCommands({{{"command", "a"}}, {}}),
        QByteArray("<ControlCommands>\n"
                   " <ControlCommand command=\"a\"/>\n"
                   " <ControlCommand/>\n"
                   "</ControlCommands>\n"));
    // An empty list gives a self-closing root with no children.
    EXPECT_EQ(writeControlCommands({}), QByteArray("<ControlCommands/>\n"));
}

TEST(ControlCommandsWriter, EscapesWhatAnAttributeValueCannotHoldAsItIs)
{
    // Ampersand, less-than and double quote are escaped, and newline, carriage return and tab
    // become character references so XML attribute normalization cannot turn them into spaces; '>'
    // and the single quote stay as they are inside double quotes.
    EXPECT_EQ(writeControlCommands({{{"value", "a&b<c\"d>e'f\ng\rh\ti"}}}),
        QByteArray("<ControlCommands>\n"
                   " <ControlCommand value=\"a&amp;b&lt;c&quot;d>e'f&#10;g&#13;h&#9;i\"/>\n"
                   "</ControlCommands>\n"));
}

TEST(ControlCommandsCodec, ValuesComeBackUnchanged)
{
    // Values cover the empty string, markup characters, whitespace that must not be folded,
    // non-ASCII text, text that looks like an element or an entity, and a character that needs a
    // UTF-16 surrogate pair.
    const QStringList values{QString(), QStringLiteral("&<\">'"), QStringLiteral("\n\r\t"),
        QStringLiteral("  two  spaces  "), QStringLiteral("m\u00e4\u00dfig \u97f3"),
        QStringLiteral("<ControlCommand command=\"x\"/>"), QStringLiteral("&amp;"),
        QString::fromUtf8("beyond \xf0\x9f\x8e\xb5 the plane")};
    for (const QString &value : values) {
        SCOPED_TRACE(value.toStdString());
        QList<HostMessage> read;
        ASSERT_TRUE(readControlCommands(
            writeControlCommands({{{"command", "c"}, {"value", value}}}), read));
        ASSERT_EQ(read.size(), 1);
        EXPECT_EQ(read[0].value(QStringLiteral("value")), value);
    }
}

// The reader takes ControlCommand elements at any depth and under any root, after an XML
// declaration; an element with no attributes gives an empty message.
TEST(ControlCommandsReader, ReadsEveryCommandElementInDocumentOrderWhateverTheRoot)
{
    QList<HostMessage> read;
    ASSERT_TRUE(readControlCommands("<?xml version=\"1.0\"?><Other><ControlCommand command='a'/>"
                                    "<x><ControlCommand command='b' id='1'/></x>"
                                    "<ControlCommand/></Other>",
        read));
    ASSERT_EQ(read.size(), 3);
    EXPECT_EQ(read[0], (HostMessage{{"command", "a"}}));
    EXPECT_EQ(read[1], (HostMessage{{"command", "b"}, {"id", "1"}}));
    EXPECT_TRUE(read[2].isEmpty());
}

TEST(ControlCommandsReader, RefusesBytesThatAreNotAPlainWellFormedDocument)
{
    // Rows are empty input, unclosed elements, non-XML text, two roots and a document with a
    // DOCTYPE.
    const QList<QByteArray> rows{"", "<ControlCommands>", "<ControlCommands><ControlCommand a='1'>",
        "not xml", "<ControlCommands/><ControlCommands/>",
        "<!DOCTYPE ControlCommands><ControlCommands><ControlCommand "
        "command='a'/></ControlCommands>"};
    for (const QByteArray &row : rows) {
        SCOPED_TRACE(row.toStdString());
        // The output list starts non-empty so the test can see that a refused document leaves it
        // unchanged.
        QList<HostMessage> read{{{"kept", "yes"}}};
        EXPECT_FALSE(readControlCommands(row, read));
        EXPECT_EQ(read, (QList<HostMessage>{{{"kept", "yes"}}}));
    }
}

// ---- key=value map text ----

TEST(KeyValueText, WrapsOnlyValuesThatHoldACommaOrAnEqualsSign)
{
    EXPECT_EQ(writeKeyValueText({{"id", "D1"}, {"pid", "42"}, {"proto", "1"}}),
        QStringLiteral("id=D1,pid=42,proto=1"));
    // Only values holding ',' or '=' get angle brackets: "<z>" is written as it is, and an empty
    // value leaves nothing after '='.
    EXPECT_EQ(writeKeyValueText({{"a", "x,y"}, {"b", "k=v"}, {"c", "<z>"}, {"d", ""}}),
        QStringLiteral("a=<x,y>,b=<k=v>,c=<z>,d="));
    EXPECT_EQ(writeKeyValueText({}), QString());
}

TEST(KeyValueText, ReadsItemsAtTopLevelCommasAndUnwrapsOnce)
{
    struct Row
    {
        const char *text;
        TextMap map;
    };
    const Row rows[] = {
        {"id=D1,pid=42,proto=1", {{"id", "D1"}, {"pid", "42"}, {"proto", "1"}}},
        {"native=<extFileDir=/a,b>,id=x", {{"native", "extFileDir=/a,b"}, {"id", "x"}}},
        {"outer=<inner=<deep=1,y=2>,z=3>", {{"outer", "inner=<deep=1,y=2>,z=3"}}},
        {"k=a=b", {{"k", "a=b"}}},
        {"lone", {{"lone", ""}}},
        {"", {}},
        {"a=1,a=2", {{"a", "2"}}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(readKeyValueText(QString::fromUtf8(row.text)), row.map);
    }
}

TEST(KeyValueText, ANestedMapTextSurvivesTheOuterOne)
{
    // Writing inner gives "extFileDir=</p,q=r>,other=1", which holds commas and '=', so the outer
    // text wraps it whole as native=<...>; reading strips that one pair and leaves the inner text
    // to be read on its own.
    const TextMap inner{{"extFileDir", "/p,q=r"}, {"other", "1"}};
    const TextMap outer{{"id", "D1"}, {"native", writeKeyValueText(inner)}};
    const TextMap back = readKeyValueText(writeKeyValueText(outer));
    EXPECT_EQ(back.value(QStringLiteral("id")), QStringLiteral("D1"));
    EXPECT_EQ(readKeyValueText(back.value(QStringLiteral("native"))), inner);
}

// ---- meter values ----

TEST(MeterValue, WritesSixSignificantDigitsAndReadsOnlyThatForm)
{
    const struct
    {
        double value;
        const char *text;
    } written[] = {{0, "0"}, {1, "1"}, {0.95f, "0.95"}, {1.0f / 60, "0.0166667"},
        {1.0 / 115, "0.00869565"}, {0.6f, "0.6"}, {0.00001, "1e-05"}};
    for (const auto &row : written) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(writeMeterValue(row.value), QString::fromLatin1(row.text));
        double back = -1;
        ASSERT_TRUE(readMeterValue(QString::fromLatin1(row.text), back));
        // Writing the value read back must give the same text, so each text round-trips through
        // reader and writer.
        EXPECT_EQ(writeMeterValue(back), QString::fromLatin1(row.text));
    }
    // Shortest round-trip forms, padded or cut texts and non-numbers are not it.
    for (const char *text :
        {"0.949999988079071", "0.016666668", "0.950000", "0.95 ", "1.0", "", "nan", "inf", "x"}) {
        SCOPED_TRACE(text);
        double value = -1;
        EXPECT_FALSE(readMeterValue(QString::fromLatin1(text), value));
        // On refusal the output value must stay untouched.
        EXPECT_EQ(value, -1);
    }
}

TEST(StartArguments, GivesTheFiveArgumentsWithTheNativeTextWrappedAsItNeeds)
{
    StartArguments arguments{QStringLiteral("D1"), QStringLiteral("QAD2470"),
        QStringLiteral("/ed/itor"), QStringLiteral("/w"), 40001};
    // The native argument's value "extFileDir=/ed/itor" holds '=' yet is not wrapped; only the
    // extFileDir value inside it is wrapped when it needs it.
    EXPECT_EQ(arguments.toList(),
        (QStringList{
            "id=D1", "label=QAD2470", "native=extFileDir=/ed/itor", "work=/w", "port=40001"}));
    arguments.extFileDir = QStringLiteral("/a,b=c");
    // "/a,b=c" holds both ',' and '=', so it is written as "</a,b=c>" within the native text.
    EXPECT_EQ(arguments.toList().at(2), QStringLiteral("native=extFileDir=</a,b=c>"));
}

} // namespace
