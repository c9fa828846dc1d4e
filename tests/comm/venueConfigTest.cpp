/*
 * Checks the venue configuration converter against hand-built byte images. Small helpers write the
 * XML a venue document is made of, and the 100-byte records, headers and identity block the
 * converter is expected to emit; table-driven suites compare whole files byte for byte. Further
 * tables check which attributes move the MD5 digest, and which documents and files are refused
 * with every output left as it was. The last tables check how deviceList and findDevice walk
 * devices and their units. Each converter is constructed with the UID of the device to be written;
 * readDevCfg is the one call shown working with an empty UID.
 */
#include "deviceFileBytes.h"
#include "files/cvtFile_venueCfg.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>

namespace {

// The UID every build is made for unless a row says otherwise; its UTF-8 bytes serve as the
// deviceID of the device meant to be written.
const QString ownUID = QStringLiteral("{own-device}");

// Wraps device elements in the Configuration root; rootAttributes replaces the default qlixMode
// text, so a caller can change or drop it while venueNo stays.
QByteArray venue(const QByteArray &devices, const QByteArray &rootAttributes = R"(qlixMode="3")")
{
    return "<Configuration " + rootAttributes + " venueNo=\"1\">" + devices + "</Configuration>";
}

// One device element with qlixNo fixed at 4 and a fixed label and isDante; inner holds its units
// and any wrapping elements, and model goes into the type attribute.
QByteArray device(const QByteArray &uid, int unit, const QByteArray &inner = {},
    const QByteArray &model = "QAD2470")
{
    return "<device deviceID=\"" + uid + "\" unitID=\"" + QByteArray::number(unit) + "\" type=\""
        + model + "\" qlixNo=\"4\" label=\"Amp\" isDante=\"0\">" + inner + "</device>";
}

// A self-closing unit element whose deviceID is derived from its address, so io(1024) has the UID
// {io-1024}; its qlixNo of 6 is the position the expected unit slots carry.
QByteArray io(int addr, int unit = 40)
{
    return "<io deviceID=\"{io-" + QByteArray::number(addr) + "}\" unitID=\""
        + QByteArray::number(unit) + "\" type=\"RV3P\" qlixNo=\"6\" label=\"Wall\" addr=\""
        + QByteArray::number(addr) + "\" isDante=\"1\"/>";
}

// One 100-byte record: unit and position as little-endian 16-bit values in bytes 0 to 3, the model
// from byte 4, zeros up to byte 20, then the name and zero padding. A 15-byte model still leaves
// one zero before byte 20.
QByteArray record(quint16 unit, quint16 qlixPos, const QByteArray &model, const QByteArray &name)
{
    QByteArray bytes = le16(unit) + le16(qlixPos) + model;
    bytes += QByteArray(20 - bytes.size(), '\0') + name;
    return bytes + QByteArray(100 - bytes.size(), '\0');
}

// The venue file around the given device blocks, with the identity block of
// the unit number and its digest.
QByteArray venueFile(quint16 unit, const QByteArray &deviceBlocks)
{
    // The identity block holds the unit, two zero bytes and the MD5 of everything from the _VENUE_
    // header up to, but not including, the END TAG header. After its 40-byte header the digest
    // lands at offsets 44 to 59, where the byte-exact test reads it back.
    const QByteArray body = header("_VENUE_", 1, 0) + deviceBlocks;
    const QByteArray digest = QCryptographicHash::hash(body, QCryptographicHash::Md5);
    return blocks({{"_DEV_CFG_", 1, 20, le16(unit) + QByteArray(2, '\0') + digest}}) + body
        + header("END TAG", 1, 0);
}

// n empty unit slots of 100 bytes each.
QByteArray emptySlots(int n)
{
    return QByteArray(n * 100, '\0');
}

// Outputs of one toDevice call, defaulted so that a refused call still leaves values that can be
// compared.
struct built
{
    bool ok = false;
    QByteArray file;
    quint16 unit = 0;
    QString digest;
};

// Runs toDevice on a fresh converter made for uid, writing the file, unit and digest straight into
// the returned struct by reference.
built build(const QByteArray &configuration, const QString &uid = ownUID)
{
    built result;
    result.ok
        = cvtFile_venueCfg(uid).toDevice(configuration, result.file, result.unit, result.digest);
    return result;
}

// ---- toDevice: files built byte-exactly ----------------------------------------

struct fileRow
{
    const char *label;
    QByteArray configuration;
    quint16 unit;
    QByteArray deviceBlocks;
};

class VenueFile : public ::testing::TestWithParam<fileRow>
{
};

// Each row gives only the expected device blocks; venueFile wraps them in the same _VENUE_ header,
// identity block and END TAG, so the expected digest is computed over the same bytes the converter
// hashes. The digest text must be the uppercase hex of those 16 bytes.
TEST_P(VenueFile, IsBuiltByteExactly)
{
    const fileRow &row = GetParam();
    const built result = build(row.configuration);
    ASSERT_TRUE(result.ok);
    const QByteArray expected = venueFile(row.unit, row.deviceBlocks);
    EXPECT_EQ(result.file.toHex(), expected.toHex());
    EXPECT_EQ(result.unit, row.unit);
    EXPECT_EQ(result.digest, QString::fromLatin1(expected.mid(44, 16).toHex().toUpper()));
}

// The block pair for a device with unit 10 and qlixNo 4. The name carries the unit in uppercase
// hex with at least three digits: 10 gives 00A, 40 gives 028 and 0xABCD gives ABCD.
const QByteArray zorA = header("_ZOR_", 1, 100) + record(10, 4, "QAD2470", "O00A-Ostrel-QAD2470");
// The record that a unit with unit number 40 and qlixNo 6 fills in its device's slot table.
const QByteArray unitSlot = record(40, 6, "RV3P", "O028-Ostrel-RV3P");

// Each device gets a _ZOR_ block with one record and a _DEVICE_ block of 19 unit slots, and the
// blocks are ordered by unit number whatever the document order. A unit fills slot addr - 1024,
// nested or not: 1025 fills slot 1 and 1042 fills slot 18, while 1100 and 1023 fall outside and
// are skipped without their other attributes being checked.
INSTANTIATE_TEST_SUITE_P(Venues, VenueFile,
    ::testing::Values(fileRow{"one device", venue(device(ownUID.toUtf8(), 10)), 10,
                          zorA + header("_DEVICE_", 19, 100) + emptySlots(19)},
        fileRow{"units sorted",
            venue(device("{b}", 5) + device(ownUID.toUtf8(), 2) + device("{c}", 9)), 2,
            header("_ZOR_", 1, 100) + record(2, 4, "QAD2470", "O002-Ostrel-QAD2470")
                + header("_DEVICE_", 19, 100) + emptySlots(19) + header("_ZOR_", 1, 100)
                + record(5, 4, "QAD2470", "O005-Ostrel-QAD2470") + header("_DEVICE_", 19, 100)
                + emptySlots(19) + header("_ZOR_", 1, 100)
                + record(9, 4, "QAD2470", "O009-Ostrel-QAD2470") + header("_DEVICE_", 19, 100)
                + emptySlots(19)},
        fileRow{"unit slots by address",
            venue(device(ownUID.toUtf8(), 10,
                io(1025) + "<rack>" + io(1042) + "</rack>" + io(1100) + io(1023))),
            10,
            zorA + header("_DEVICE_", 19, 100) + emptySlots(1) + unitSlot + emptySlots(16)
                + unitSlot},
        fileRow{"unwritten unit is not checked",
            venue(device(ownUID.toUtf8(), 10, R"(<io unitID="x" type="" qlixNo="" addr="1100"/>)")),
            10, zorA + header("_DEVICE_", 19, 100) + emptySlots(19)},
        fileRow{"four hexadecimal digits and a 15-character model",
            venue(device(ownUID.toUtf8(), 0xABCD, {}, "M23456789012345")), 0xABCD,
            header("_ZOR_", 1, 100)
                + record(0xABCD, 4, "M23456789012345", "OABCD-Ostrel-M23456789012345")
                + header("_DEVICE_", 19, 100) + emptySlots(19)},
        fileRow{"own device found among others by its UID",
            venue(device("{other}", 1) + device(ownUID.toUtf8(), 10)), 10,
            header("_ZOR_", 1, 100) + record(1, 4, "QAD2470", "O001-Ostrel-QAD2470")
                + header("_DEVICE_", 19, 100) + emptySlots(19) + zorA + header("_DEVICE_", 19, 100)
                + emptySlots(19)}),
    rowName<fileRow>);

// 60 bytes of identity block, the 40-byte _VENUE_ header, 140 bytes of _ZOR_, 1940 bytes of
// _DEVICE_ with 19 slots, and the 40-byte END TAG add up to 2220.
TEST(VenueFile, OneDeviceIs2220Bytes)
{
    EXPECT_EQ(build(venue(device(ownUID.toUtf8(), 10))).file.size(), 2220);
}

// The digest text is appended rather than assigned: five characters of caller text plus 32 hex
// digits for the 16 MD5 bytes.
TEST(VenueFile, DigestTextIsAppendedToTheCallersText)
{
    QByteArray file;
    quint16 unit = 0;
    QString digest = QStringLiteral("lead:");
    ASSERT_TRUE(
        cvtFile_venueCfg(ownUID).toDevice(venue(device(ownUID.toUtf8(), 10)), file, unit, digest));
    EXPECT_TRUE(digest.startsWith(QStringLiteral("lead:")));
    EXPECT_EQ(digest.size(), 5 + 32);
}

// ---- toDevice: what the digest follows -------------------------------------------

struct digestRow
{
    const char *label;
    QByteArray changed;
    bool digestChanges;
};

class VenueDigest : public ::testing::TestWithParam<digestRow>
{
};

// The base document has one unit at address 1024, so that unit's attributes land in slot 0 and can
// move the digest.
const QByteArray digestBase = venue(device(ownUID.toUtf8(), 10, io(1024)));

// The digest covers only bytes that reach a record: labels, isDante and the venue's qlixMode leave
// it alone, while qlixNo, models, addresses and unit numbers all change it.
TEST_P(VenueDigest, FollowsOnlyWhatReachesARecord)
{
    const built base = build(digestBase);
    const built changed = build(GetParam().changed);
    ASSERT_TRUE(base.ok);
    ASSERT_TRUE(changed.ok);
    EXPECT_EQ(base.digest != changed.digest, GetParam().digestChanges);
}

INSTANTIATE_TEST_SUITE_P(Attributes, VenueDigest,
    ::testing::Values(digestRow{"same document", digestBase, false},
        digestRow{"device label",
            QByteArray(digestBase).replace(R"(label="Amp")", R"(label="Stage")"), false},
        digestRow{"device isDante",
            QByteArray(digestBase).replace(R"(isDante="0")", R"(isDante="1")"), false},
        digestRow{"unit label", QByteArray(digestBase).replace(R"(label="Wall")", R"(label="Bar")"),
            false},
        digestRow{"unit isDante",
            QByteArray(digestBase).replace(R"(isDante="1")", R"(isDante="0")"), false},
        digestRow{"venue qlixMode",
            QByteArray(digestBase).replace(R"(qlixMode="3")", R"(qlixMode="4")"), false},
        digestRow{"device qlixNo", QByteArray(digestBase).replace(R"(qlixNo="4")", R"(qlixNo="5")"),
            true},
        digestRow{"device type", QByteArray(digestBase).replace("QAD2470", "QAD2390"), true},
        digestRow{"unit type", QByteArray(digestBase).replace("RV3P", "RV3Q"), true},
        digestRow{"unit address",
            QByteArray(digestBase).replace(R"(addr="1024")", R"(addr="1030")"), true},
        digestRow{"unit number of a unit",
            QByteArray(digestBase).replace(R"(unitID="40")", R"(unitID="41")"), true}),
    rowName<digestRow>);

// ---- toDevice: refused -------------------------------------------------------------

struct refusedRow
{
    const char *label;
    QByteArray configuration;
    QString uid;
};

class VenueFileRefused : public ::testing::TestWithParam<refusedRow>
{
};

// The outputs start with marker values, so the test can see that a refused build writes none of
// them.
TEST_P(VenueFileRefused, HandsOutNothing)
{
    const refusedRow &row = GetParam();
    QByteArray file("old file");
    quint16 unit = 77;
    QString digest = QStringLiteral("old");
    EXPECT_FALSE(cvtFile_venueCfg(row.uid).toDevice(row.configuration, file, unit, digest));
    EXPECT_EQ(file, QByteArray("old file"));
    EXPECT_EQ(unit, 77);
    EXPECT_EQ(digest, QStringLiteral("old"));
}

const QByteArray own = ownUID.toUtf8();

// Refusals cover structure (no parse, wrong root, no device with the UID, the UID only on a unit)
// and values. Duplicate addresses are refused even when both lie outside the 19 slots, and so are
// shared unit numbers, a unit number above 65535, and non-numeric numbers on any device. A model
// of 16 bytes is too long, counted in UTF-8 bytes, so eight two-byte characters fail as well.
INSTANTIATE_TEST_SUITE_P(BadVenues, VenueFileRefused,
    ::testing::Values(refusedRow{"empty document", {}, ownUID},
        refusedRow{"empty UID", venue(device(own, 10)), {}},
        refusedRow{"unparseable", "<Configuration><device", ownUID},
        refusedRow{"other root", "<Venue>" + device(own, 10) + "</Venue>", ownUID},
        refusedRow{"no device with the UID", venue(device("{other}", 10)), ownUID},
        refusedRow{"UID only on a unit",
            venue(device("{other}", 10,
                R"(<io deviceID="{own-device}" unitID="3" type="RV3P" qlixNo="1" addr="1024"/>)")),
            ownUID},
        refusedRow{"two units on one address", venue(device(own, 10, io(1025, 40) + io(1025, 41))),
            ownUID},
        refusedRow{"two unwritten units on one address",
            venue(device(own, 10, io(1100, 40) + io(1100, 41))), ownUID},
        refusedRow{"two devices share a unit number",
            venue(device(own, 10) + device("{other}", 10)), ownUID},
        refusedRow{"unit number 65536", venue(device(own, 65536)), ownUID},
        refusedRow{"unit number of another device not a number",
            venue(device(own, 10) + R"(<device deviceID="{b}" unitID="x" type="A" qlixNo="1"/>)"),
            ownUID},
        refusedRow{"qlixNo not a number",
            venue(R"(<device deviceID="{own-device}" unitID="1" type="A" qlixNo="q"/>)"), ownUID},
        refusedRow{"qlixNo missing",
            venue(R"(<device deviceID="{own-device}" unitID="1" type="A"/>)"), ownUID},
        refusedRow{"16-character model", venue(device(own, 10, {}, "M234567890123456")), ownUID},
        refusedRow{"model of 16 UTF-8 bytes",
            venue(device(own, 10, {}, QString(8, QChar(0xC4)).toUtf8())), ownUID},
        refusedRow{"address not a number",
            venue(device(own, 10, R"(<io unitID="3" type="RV3P" qlixNo="1" addr="x"/>)")), ownUID},
        refusedRow{"written unit without a number",
            venue(device(own, 10, R"(<io unitID="" type="RV3P" qlixNo="1" addr="1024"/>)")),
            ownUID}),
    rowName<refusedRow>);

// ---- readDevCfg ----------------------------------------------------------------------

TEST(ReadDevCfg, ReadsBackTheUnitAndDigestOfABuiltFile)
{
    // A converter made with an empty UID still reads the identity block. It gives back the unit
    // 0x1234 of the own device, not the first device listed, and appends the same digest text that
    // toDevice produced.
    const built result = build(venue(device("{b}", 5) + device(ownUID.toUtf8(), 0x1234, io(1030))));
    ASSERT_TRUE(result.ok);
    quint16 unit = 0;
    QString digest = QStringLiteral("lead:");
    ASSERT_TRUE(cvtFile_venueCfg(QString()).readDevCfg(result.file, unit, digest));
    EXPECT_EQ(unit, 0x1234);
    EXPECT_EQ(digest, QStringLiteral("lead:") + result.digest);
}

struct readRow
{
    const char *label;
    QByteArray file;
};

class ReadDevCfgRefused : public ::testing::TestWithParam<readRow>
{
};

TEST_P(ReadDevCfgRefused, HandsOutNothing)
{
    quint16 unit = 77;
    QString digest = QStringLiteral("old");
    EXPECT_FALSE(cvtFile_venueCfg(ownUID).readDevCfg(GetParam().file, unit, digest));
    EXPECT_EQ(unit, 77);
    EXPECT_EQ(digest, QStringLiteral("old"));
}

// A well-formed 20-byte identity record: unit 10 followed by 18 filler bytes.
const QByteArray identity = le16(10) + QByteArray(18, 'd');

// Each row breaks one thing: the file length, the first block's name, the size or count word, the
// words at offsets 24 and 28 of the header, or the record length. The row with a suffix shows that
// the block name must match exactly.
INSTANTIATE_TEST_SUITE_P(BadFiles, ReadDevCfgRefused,
    ::testing::Values(readRow{"empty", {}},
        readRow{"39 bytes", header("_DEV_CFG_", 1, 20).left(39)},
        readRow{
            "first block _VENUE_", blocks({{"_VENUE_", 1, 0, {}}, {"_DEV_CFG_", 1, 20, identity}})},
        readRow{"size word 21", header("_DEV_CFG_", 1, 21) + identity + "x"},
        readRow{"size word 19", header("_DEV_CFG_", 1, 19) + identity},
        readRow{"count word 2", header("_DEV_CFG_", 2, 20) + identity + identity},
        readRow{"first word 0",
            QByteArray(header("_DEV_CFG_", 1, 20)).replace(24, 4, le32(0)) + identity},
        readRow{"second word 99",
            QByteArray(header("_DEV_CFG_", 1, 20)).replace(28, 4, le32(99)) + identity},
        readRow{"name with a suffix", header("_DEV_CFG_X", 1, 20) + identity},
        readRow{"record cut short", header("_DEV_CFG_", 1, 20) + identity.left(19)}),
    rowName<readRow>);

// ---- deviceList and findDevice ---------------------------------------------------------

TEST(DeviceList, ListsDevicesEachFollowedByItsUnitsAtAnyDepth)
{
    // {hidden} sits inside a group element rather than directly under the root and is not listed,
    // while units are found even inside a rack.
    const QByteArray configuration
        = venue(device("{a}", 1, io(1024, 7) + "<rack>" + io(1025, 8) + "</rack>") + "<group>"
            + device("{hidden}", 3) + "</group>" + device("{b}", 2));
    // The list starts with one entry to show that deviceList appends rather than replaces.
    QList<QVariantMap> entries{QVariantMap{{"kept", 1}}};
    ASSERT_TRUE(cvtFile_venueCfg(ownUID).deviceList(configuration, entries));
    QStringList uids;
    for (const QVariantMap &entry : std::as_const(entries))
        uids.append(entry.value("devUID").toString());
    // Document order: each device, then its units, so {io-1024} and {io-1025} come after {a} and
    // before {b}.
    EXPECT_EQ(uids, QStringList({"", "{a}", "{io-1024}", "{io-1025}", "{b}"}));
    const QVariantMap unit = entries.at(3);
    EXPECT_EQ(unit.value("devQLIXMode").toUInt(), 3u);
    EXPECT_EQ(unit.value("devUnitID").toString(), QStringLiteral("8"));
    EXPECT_EQ(unit.value("devModel").toString(), QStringLiteral("RV3P"));
    EXPECT_EQ(unit.value("devQLIXPos").toString(), QStringLiteral("6"));
    EXPECT_EQ(unit.value("devLabel").toString(), QStringLiteral("Wall"));
    // Each entry holds exactly six keys. devQLIXMode comes from the root's qlixMode of 3, and the
    // rest come from the element's own attributes, kept as text.
    EXPECT_EQ(unit.size(), 6);
}

TEST(DeviceList, OtherRootOrUnparseableIsRefused)
{
    QList<QVariantMap> entries;
    // A refused document appends nothing.
    EXPECT_FALSE(cvtFile_venueCfg(ownUID).deviceList("<Venue/>", entries));
    EXPECT_FALSE(cvtFile_venueCfg(ownUID).deviceList("<Configuration", entries));
    EXPECT_TRUE(entries.isEmpty());
}

struct findRow
{
    const char *label;
    QByteArray configuration;
    QString uid;
    bool found;
    QString qlixLabel;
    quint16 qlixPos;
    quint16 qlixMode;
};

class FindDevice : public ::testing::TestWithParam<findRow>
{
};

// The outputs start at 77 and "old"; when the UID is absent, only the return value is checked.
TEST_P(FindDevice, TakesTheFirstEntryWithTheUID)
{
    const findRow &row = GetParam();
    QString label = QStringLiteral("old");
    quint16 pos = 77;
    quint16 mode = 77;
    ASSERT_EQ(cvtFile_venueCfg(row.uid).findDevice(row.configuration, label, pos, mode), row.found);
    if (!row.found)
        return;
    EXPECT_EQ(label, row.qlixLabel);
    EXPECT_EQ(pos, row.qlixPos);
    EXPECT_EQ(mode, row.qlixMode);
}

// Units count as entries, so a unit carrying the UID before the device wins. Numbers are read
// leniently: non-numeric text gives 0, qlixNo 65537 comes back as 1 and qlixMode 70000 as 0, and a
// missing label gives empty text.
INSTANTIATE_TEST_SUITE_P(Entries, FindDevice,
    ::testing::Values(
        findRow{"device", venue(device("{other}", 1) + device(own, 2)), ownUID, true, "Amp", 4, 3},
        findRow{"unit", venue(device("{other}", 1, io(1024))), "{io-1024}", true, "Wall", 6, 3},
        findRow{"first of two",
            venue(device("{other}", 1,
                      R"(<io deviceID="{own-device}" label="Unit first" qlixNo="6"/>)")
                + device(own, 2)),
            ownUID, true, "Unit first", 6, 3},
        findRow{"numbers not numeric read as 0",
            venue(R"(<device deviceID="{own-device}" qlixNo="n" label="L"/>)", R"(qlixMode="m")"),
            ownUID, true, "L", 0, 0},
        findRow{"numbers cut to 16 bits",
            venue(R"(<device deviceID="{own-device}" qlixNo="65537"/>)", R"(qlixMode="70000")"),
            ownUID, true, "", 1, 0},
        findRow{"absent", venue(device("{other}", 1)), ownUID, false, {}, 0, 0},
        findRow{"empty UID", venue(device("", 1)), {}, false, {}, 0, 0},
        findRow{"empty document", {}, ownUID, false, {}, 0, 0},
        findRow{"other root", "<Venue>" + device(own, 1) + "</Venue>", ownUID, false, {}, 0, 0}),
    rowName<findRow>);

} // namespace
