// The handlers' conversions between the pages' names and texts and the
// model's keys and values, as tables of inputs and expected outputs.

#include "jsonText.h"
#include "pageValues.h"

#include <QTime>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// Sentinel put into out-parameters before each call, so a row can tell whether the call wrote
// them.
const QString untouched = QStringLiteral("<untouched>");

// --- Assignment names and page keys ----------------------------------------

struct nameToKeyRow
{
    // Picks levelNameToKey over switchNameToKey.
    bool level;
    const char *name;
    const char *channel;
    bool result;
    // Expected key even when result is false: the functions write it either way.
    const char *key;
};

// A switch key is a prefix for the name, then "On", then the channel; an unknown name still writes
// the key without a prefix ("On3"). For the second priority mix the channel is shifted by 8:
// channel 3 gives priorityLevel11, and "x" reads as 0 and gives priorityLevel8. Names match
// case-sensitively, so "input ch level" fails.
TEST(NameToKey, writesTheKeyEvenForAnUnknownName)
{
    const nameToKeyRow rows[] = {
        {false, "Input Ch ON", "3", true, "inputOn3"},
        {false, "ZONE Out Mute Group", "2", true, "zoneMuteOn2"},
        {false, "Fx RTN Send ON", "5", true, "sendOn5"},
        {false, "Input Ch Level", "3", false, "On3"}, // a level name is no switch
        {false, "", "3", false, "On3"},
        {true, "2nd Priority Mix Level", "3", true, "priorityLevel11"},
        {true, "2nd Priority Mix Level", "x", true, "priorityLevel8"},
        {true, "1st Priority Mix Level", "3", true, "priorityLevel3"},
        {true, "Input Ch DCA Group", "4", true, "inputDcaLevel4"},
        {true, "Fx RTN Send Level", "1", true, "sendLevel1"},
        {true, "input ch level", "1", false, "Level1"},
    };
    for (const nameToKeyRow &row : rows) {
        SCOPED_TRACE(std::string(row.name) + " " + row.channel);
        QString key = untouched;
        const bool result = row.level ? pageValues::levelNameToKey(row.name, row.channel, key)
                                      : pageValues::switchNameToKey(row.name, row.channel, key);
        EXPECT_EQ(result, row.result);
        EXPECT_EQ(key, QString(row.key));
    }
}

struct keyToNameRow
{
    bool level;
    const char *key;
    bool result;
    const char *name; // untouched when nothing is written
    const char *channel;
};

TEST(KeyToName, theLongerPrefixWinsAndNothingIsWrittenOnFailure)
{
    // Same text as untouched, so the expected columns can name the sentinel.
    const char *const keep = "<untouched>";
    // "inputMuteOn2" must become the Mute Group name rather than "Input Ch ON", so the longer
    // prefix is tried first. Priority keys from 8 on are second-mix keys with the channel less 8
    // (11 gives 3); 16 and non-numbers are refused. Send keys succeed but write only the channel.
    const keyToNameRow rows[] = {
        {false, "inputOn3", true, "Input Ch ON", "3"},
        {false, "inputMuteOn2", true, "Input Ch Mute Group", "2"},
        {false, "zoneMuteOn7", true, "ZONE Out Mute Group", "7"},
        {false, "fxRtnOn1", true, "Fx RTN ON", "1"},
        {false, "outputOn0", true, "Output Ch ON", "0"},
        {false, "sendOn5", true, keep, "5"}, // a send names only its number here
        {false, "inputLevel3", false, keep, keep}, // no "On"
        {false, "mixOn3", false, keep, keep}, // no prefix
        {true, "priorityLevel11", true, "2nd Priority Mix Level", "3"},
        {true, "priorityLevel7", true, "1st Priority Mix Level", "7"},
        {true, "priorityLevel16", false, keep, keep},
        {true, "priorityLevelx", false, keep, keep},
        {true, "inputDcaLevel4", true, "Input Ch DCA Group", "4"},
        {true, "zoneDcaLevel2", true, "ZONE Out DCA Group", "2"},
        {true, "zoneLevel2", true, "ZONE Out Level", "2"},
        {true, "sendLevel3", true, keep, "3"},
        {true, "inputOn3", false, keep, keep},
    };
    for (const keyToNameRow &row : rows) {
        SCOPED_TRACE(row.key);
        QString name = untouched;
        QString channel = untouched;
        const bool result = row.level ? pageValues::keyToLevelName(row.key, name, channel)
                                      : pageValues::keyToSwitchName(row.key, name, channel);
        EXPECT_EQ(result, row.result);
        EXPECT_EQ(name, QString(row.name));
        EXPECT_EQ(channel, QString(row.channel));
    }
}

// Every listed name must survive name, key, name unchanged with its channel, e.g. "2nd Priority
// Mix Level" on "6" goes to priorityLevel14 and back to "6".
TEST(KeyToName, everyNameGoesToItsKeyAndBack)
{
    const char *const switches[] = {"Input Ch ON", "Fx RTN ON", "ZONE Out ON", "Output Ch ON",
        "Input Ch Mute Group", "ZONE Out Mute Group"};
    const char *const levels[] = {"Input Ch Level", "Fx RTN Level", "ZONE Out Level",
        "1st Priority Mix Level", "2nd Priority Mix Level", "Output Ch Level", "Input Ch DCA Group",
        "ZONE Out DCA Group"};
    for (const char *name : switches) {
        SCOPED_TRACE(name);
        QString key, back, channel;
        ASSERT_TRUE(pageValues::switchNameToKey(name, "6", key));
        ASSERT_TRUE(pageValues::keyToSwitchName(key, back, channel));
        EXPECT_EQ(back, QString(name));
        EXPECT_EQ(channel, "6");
    }
    for (const char *name : levels) {
        SCOPED_TRACE(name);
        QString key, back, channel;
        ASSERT_TRUE(pageValues::levelNameToKey(name, "6", key));
        ASSERT_TRUE(pageValues::keyToLevelName(key, back, channel));
        EXPECT_EQ(back, QString(name));
        EXPECT_EQ(channel, "6");
    }
}

struct sendRow
{
    bool level;
    const char *key;
    // When invalid, no "xPos" is put into the map at all.
    QVariant xPos; // invalid: absent
    bool result;
    const char *name;
    const char *channel;
    const char *sendNo;
};

// The rows give xPos 21 an input channel 21, 22 the Fx RTN channel 0, 24 and 25 the Fx RTN channel
// 1; with no xPos the sender is input channel 0. On failure some outputs are still written: a
// switch key read as a level writes the channel, and a non-send key writes name and channel but
// not the send number.
TEST(SendKeys, theXPositionNamesTheSendingChannel)
{
    const char *const keep = "<untouched>";
    const sendRow rows[] = {
        {false, "sendOn2", 21, true, "Input Ch Send ON", "21", "2"},
        {false, "sendOn2", 22, true, "Fx RTN Send ON", "0", "2"},
        {true, "sendLevel0", 25, true, "Fx RTN Send Level", "1", "0"},
        {true, "sendLevel0", QVariant(), true, "Input Ch Send Level", "0", "0"},
        {true, "sendOn1", 3, false, keep, "3", keep}, // no "Level": only the channel
        {false, "inputOn1", 24, false, "Fx RTN Send ON", "1", keep}, // no "send"
    };
    for (const sendRow &row : rows) {
        SCOPED_TRACE(std::string(row.key) + " " + row.xPos.toString().toStdString());
        QVariantMap prm;
        if (row.xPos.isValid())
            prm.insert("xPos", row.xPos);
        QString name = untouched, channel = untouched, sendNo = untouched;
        const bool result = row.level
            ? pageValues::keyToSendLevelName(row.key, prm, name, channel, sendNo)
            : pageValues::keyToSendSwitchName(row.key, prm, name, channel, sendNo);
        EXPECT_EQ(result, row.result);
        EXPECT_EQ(name, QString(row.name));
        EXPECT_EQ(channel, QString(row.channel));
        EXPECT_EQ(sendNo, QString(row.sendNo));
    }
}

// Each "Prm1" in the address is replaced: kind 0 puts the channel itself, kind 1 puts 22 plus
// twice the channel (0 gives 22, 3 gives 28). A non-number or negative channel fails and leaves
// the whole map, "unit" included, unchanged.
TEST(SendKeys, theSendingChannelGoesIntoThePlaceholder)
{
    const struct
    {
        int kind;
        const char *channel;
        const char *address;
        bool result;
        const char *filled;
    } rows[] = {
        {1, "3", "0/5/2/Prm1/0/1/0", true, "0/5/2/28/0/1/0"},
        {0, "3", "0/5/2/Prm1/0/1/0", true, "0/5/2/3/0/1/0"},
        {1, "0", "Prm1/Prm1", true, "22/22"},
        {1, "x", "0/5/2/Prm1/0/1/0", false, "0/5/2/Prm1/0/1/0"},
        {0, "-1", "0/5/2/Prm1/0/1/0", false, "0/5/2/Prm1/0/1/0"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string(row.channel) + " " + row.address);
        QVariantMap uiPrm{{"address", row.address}, {"unit", "dB"}};
        EXPECT_EQ(pageValues::fillPrmAddress(row.kind, row.channel, uiPrm), row.result);
        EXPECT_EQ(uiPrm, (QVariantMap{{"address", row.filled}, {"unit", "dB"}}));
    }
}

// --- Addresses -------------------------------------------------------------

TEST(Addresses, exactlySevenFieldsAndTheQueryAsksForTheModelsValue)
{
    // An address must have exactly seven slash-separated fields; empty fields inside count
    // ("a//c/d/e/f/g" passes), while six, eight or none fail.
    const struct
    {
        const char *address;
        bool result;
    } rows[] = {
        {"0/1/0/3/0/2/0", true},
        {"a//c/d/e/f/g", true},
        {"0/1/0/3/0/2", false},
        {"0/1/0/3/0/2/0/9", false},
        {"", false},
    };
    // The extra key shows the functions add to the map rather than replace it, and that a failure
    // writes nothing.
    const QVariantMap before{{"keep", 1}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.address);
        QVariantMap plain = before;
        QVariantMap query = before;
        EXPECT_EQ(pageValues::addressToPrm({{"address", row.address}}, plain), row.result);
        EXPECT_EQ(pageValues::addressToPrmQuery(row.address, query), row.result);
        if (!row.result) {
            EXPECT_EQ(plain, before);
            EXPECT_EQ(query, before);
            continue;
        }
        const QStringList fields = QString(row.address).split('/');
        QVariantMap expected = before;
        const char *const keys[] = {"mem", "cpt", "elm", "xPos", "yPos", "prmNo", "index"};
        for (int i = 0; i < 7; ++i)
            expected.insert(keys[i], fields.at(i));
        EXPECT_EQ(plain, expected);
        // Only the query form adds "flags", as quint32 16; both forms keep the fields as text.
        expected.insert("flags", quint32(16));
        EXPECT_EQ(query, expected);
        EXPECT_EQ(query.value("flags").typeId(), QMetaType::UInt);
        EXPECT_EQ(plain.value("mem").typeId(), QMetaType::QString);
    }
}

// --- Levels ----------------------------------------------------------------

const QVariantMap level{{"unit", " dB"}, {"min", "-600"}, {"max", "1000"}};

// Text is turned into hundredths and clamped to [min, max] = [-600, 1000]: "-2.5 dB" gives -250,
// "-20 dB" is -2000 and clamps to -600, "inf" and "-inf" go to the ends. The unit suffix is
// optional.
TEST(Levels, displayTextToHundredthsClampedToTheRange)
{
    const struct
    {
        const char *text;
        bool result;
        float value;
    } rows[] = {
        {"-inf dB", true, -600},
        {"inf", true, 1000},
        {"-2.5 dB", true, -250},
        {"-2.5", true, -250},
        {"-20 dB", true, -600}, // below the range
        {"30 dB", true, 1000}, // above it
        {"0 dB", true, 0},
        {"abc", false, 0},
        {"", false, 0},
        // Read as numbers by the text conversion, never clamped into the model.
        {"nan", false, 0},
        {"NaN dB", false, 0},
        {"1e39", false, 0},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.text);
        // A value no row expects: the failing rows expect 0, so a failure writes 0 rather than
        // leaving it.
        float value = 12345;
        EXPECT_EQ(pageValues::textToValue(level, row.text, value), row.result);
        // NaN and out-of-float-range text must fail, never reach the value as NaN.
        EXPECT_FALSE(std::isnan(value));
        EXPECT_EQ(value, row.value);
    }
}

// Hundredths are divided by 100 and printed with six significant digits plus the unit with its
// leading space: 123456789 is 1234567.89, printed as "1.23457e+06 dB"; the minimum, -600, prints
// as "-inf dB".
TEST(Levels, hundredthsToDisplayTextWithSixDigits)
{
    const struct
    {
        float value;
        const char *text;
    } rows[] = {
        {-600, "-inf dB"},
        {-250, "-2.5 dB"},
        {0, "0 dB"},
        {1, "0.01 dB"},
        {-599, "-5.99 dB"},
        {123456789.0f, "1.23457e+06 dB"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.value);
        QString text = untouched;
        EXPECT_TRUE(pageValues::valueToText(level, row.value, text));
        EXPECT_EQ(text, QString(row.text));
    }
}

TEST(Levels, aDescriptionWithoutUnitOrRangeFails)
{
    // Each row lacks the unit, min or max, or has a min that is no number; an empty unit still
    // counts as present.
    const QVariantMap rows[] = {
        {{"min", "-600"}, {"max", "1000"}},
        {{"unit", ""}, {"max", "1000"}},
        {{"unit", ""}, {"min", "-600"}},
        {{"unit", ""}, {"min", "low"}, {"max", "1000"}},
    };
    for (const QVariantMap &uiPrm : rows) {
        float value = 7;
        QString text = untouched;
        EXPECT_FALSE(pageValues::textToValue(uiPrm, "1", value));
        EXPECT_FALSE(pageValues::valueToText(uiPrm, 100, text));
        // Failure here leaves both outputs as they were.
        EXPECT_EQ(value, 7);
        EXPECT_EQ(text, untouched);
    }
    float value = 0;
    EXPECT_TRUE(
        pageValues::textToValue({{"unit", ""}, {"min", "0"}, {"max", "100"}}, "0.5", value));
    // With range 0..100 and empty unit, "0.5" gives 50 hundredths.
    EXPECT_EQ(value, 50);
}

// --- Small values ----------------------------------------------------------

TEST(SmallValues, onlyTheirOwnDigits)
{
    // Only the exact digits pass: "01", " 1" and the empty text fail; play also takes "2", bool
    // and start mode only "0" and "1".
    const char *const texts[] = {"0", "1", "2", "3", "", "01", "a", " 1"};
    for (const char *text : texts) {
        SCOPED_TRACE(text);
        const QString t(text);
        bool flag = false;
        quint32 play = 9, start = 9;
        const bool isBool = t == "0" || t == "1";
        EXPECT_EQ(pageValues::textToBool(t, flag), isBool);
        EXPECT_EQ(pageValues::textToStartMode(t, start), isBool);
        EXPECT_EQ(pageValues::textToPlay(t, play), isBool || t == "2");
        if (isBool) {
            EXPECT_EQ(flag, t == "1");
            EXPECT_EQ(start, t.toUInt());
        }
    }
    // 255 checks that a quint8 above 1 is refused, not wrapped; play text allows 0 to 2.
    for (quint32 n : {0u, 1u, 2u, 3u, 255u}) {
        SCOPED_TRACE(n);
        QString bit = untouched, play = untouched;
        EXPECT_EQ(pageValues::boolToText(quint8(n), bit), n <= 1);
        EXPECT_EQ(bit, n <= 1 ? QString::number(n) : untouched);
        EXPECT_EQ(pageValues::playToText(n, play), n <= 2);
        EXPECT_EQ(play, n <= 2 ? QString::number(n) : untouched);
    }
}

// 255 as a number writes empty text; a numeric string passes too, while a non-number or a missing
// scnNo fails without writing.
TEST(SmallValues, sceneNumber255IsNoPreset)
{
    const struct
    {
        QVariantMap map;
        bool result;
        const char *text;
    } rows[] = {
        {{{"scnNo", 255u}}, true, ""},
        {{{"scnNo", 0u}}, true, "0"},
        {{{"scnNo", "42"}}, true, "42"},
        {{{"scnNo", "x"}}, false, "<untouched>"},
        {{}, false, "<untouched>"},
    };
    for (const auto &row : rows) {
        QString text = untouched;
        EXPECT_EQ(pageValues::sceneNoToText(row.map, text), row.result);
        EXPECT_EQ(text, QString(row.text));
    }
}

// --- The audio player ------------------------------------------------------

TEST(Player, pageTextToSelectionKeys)
{
    // The text is "path|play|start mode". The path splits at the slash into name and a folder with
    // a leading backslash; a path with no slash is all folder. startStop becomes true, and oneShot
    // true only when start mode is 1. A refused mode has already written the path keys; a wrong
    // field count writes nothing. Empty text succeeds with empty path, text "0" modes and
    // startStop false.
    const QVariantMap before{{"mp3_oneShot", "kept"}};
    const struct
    {
        const char *text;
        bool result;
        QVariantMap after;
    } rows[] = {
        {"Music/song.mp3|2|1", true,
            {{"mp3_name", "song.mp3"}, {"mp3_folder", "\\Music"}, {"mp3_play", 2u},
                {"mp3_startMode", 1u}, {"mp3_startStop", true}, {"mp3_oneShot", true}}},
        {"Music|0|0", true,
            {{"mp3_name", ""}, {"mp3_folder", "\\Music"}, {"mp3_play", 0u}, {"mp3_startMode", 0u},
                {"mp3_startStop", true}, {"mp3_oneShot", false}}},
        {"|0|0", true,
            {{"mp3_name", ""}, {"mp3_folder", "\\"}, {"mp3_play", 0u}, {"mp3_startMode", 0u},
                {"mp3_startStop", true}, {"mp3_oneShot", false}}},
        // The path keys are already written when a mode is refused.
        {"Music/song.mp3|3|0", false,
            {{"mp3_name", "song.mp3"}, {"mp3_folder", "\\Music"}, {"mp3_oneShot", "kept"}}},
        {"Music/song.mp3|1|2", false,
            {{"mp3_name", "song.mp3"}, {"mp3_folder", "\\Music"}, {"mp3_oneShot", "kept"}}},
        {"a|b", false, before},
        {"a|0|0|0", false, before},
        {"", true,
            {{"mp3_name", ""}, {"mp3_folder", ""}, {"mp3_play", "0"}, {"mp3_startMode", "0"},
                {"mp3_startStop", false}, {"mp3_oneShot", "kept"}}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.text);
        QVariantMap item = before;
        EXPECT_EQ(pageValues::textToMp3Keys(row.text, item), row.result);
        EXPECT_EQ(item, row.after);
        // Types are compared key by key as well, so text "0" cannot stand in for 0u.
        for (auto it = row.after.cbegin(); it != row.after.cend(); ++it)
            EXPECT_EQ(item.value(it.key()).typeId(), it.value().typeId()) << it.key().toStdString();
    }
}

// Text is written only when mp3_startStop is true; every row returns true. A folder of "\\" leaves
// no folder part, a missing name leaves the folder alone, and a play above 2 or start mode above 1
// leaves its field empty.
TEST(Player, selectionKeysToPageText)
{
    const struct
    {
        QVariantMap item;
        const char *text;
    } rows[] = {
        {{{"mp3_startStop", false}, {"mp3_folder", "\\Music"}, {"mp3_play", 1u},
             {"mp3_startMode", 0u}},
            "<untouched>"},
        {{{"mp3_folder", "\\Music"}}, "<untouched>"},
        {{{"mp3_startStop", true}, {"mp3_folder", "\\Music"}, {"mp3_name", "song.mp3"},
             {"mp3_play", 1u}, {"mp3_startMode", 0u}},
            "Music/song.mp3|1|0"},
        {{{"mp3_startStop", true}, {"mp3_folder", "\\"}, {"mp3_name", "song.mp3"}, {"mp3_play", 2u},
             {"mp3_startMode", 1u}},
            "song.mp3|2|1"},
        {{{"mp3_startStop", true}, {"mp3_folder", "\\Music"}, {"mp3_play", 0u},
             {"mp3_startMode", 1u}},
            "Music|0|1"},
        {{{"mp3_startStop", true}, {"mp3_folder", "\\Music"}, {"mp3_play", 7u},
             {"mp3_startMode", 4u}},
            "Music||"},
        {{{"mp3_startStop", true}, {"mp3_folder", "\\Music"}, {"mp3_play", 2u}}, "|2|0"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.text);
        QString text = untouched;
        EXPECT_TRUE(pageValues::mp3KeysToText(row.item, text));
        EXPECT_EQ(text, QString(row.text));
    }
}

// Both requests address memory 512, component 50003; a refused song text has already written the
// address.
TEST(Player, songAssignmentsAddressThePlayer)
{
    QVariantMap play;
    EXPECT_TRUE(pageValues::setSdPlayPrm({{"prm", "Music/a.mp3|1|0"}}, play));
    EXPECT_EQ(play.value("mem"), QVariant(quint32(512)));
    EXPECT_EQ(play.value("cpt"), QVariant(quint32(50003)));
    EXPECT_EQ(play.value("mp3_name"), "a.mp3");
    QVariantMap bad;
    EXPECT_FALSE(pageValues::setSdPlayPrm({{"prm", "a|b"}}, bad));
    EXPECT_EQ(bad.value("cpt"), QVariant(quint32(50003)));

    QVariantMap pause;
    EXPECT_TRUE(pageValues::setSdPausePrm({}, pause));
    EXPECT_EQ(pause,
        (QVariantMap{{"mem", quint32(512)}, {"cpt", quint32(50003)}, {"elm", quint16(0)},
            {"xPos", quint16(0)}, {"yPos", quint16(0)}, {"prmNo", quint16(5)},
            {"index", quint32(0)}, {"val", 0}}));
    // The pause values must carry these exact types, quint16 for prmNo and int for val.
    EXPECT_EQ(pause.value("prmNo").typeId(), QMetaType::UShort);
    EXPECT_EQ(pause.value("val").typeId(), QMetaType::Int);
}

// --- GPI output codes ------------------------------------------------------

TEST(GpiOutputs, codesAreMirroredAndWrittenOnlyWhenAllAreValid)
{
    // Each code c in 0..2 becomes 2 - c, and the list is joined with '/': "0,1,2" gives "2/1/0".
    // Empty fields are dropped and a non-number counts as 0; any code out of range, or empty
    // input, fails without writing.
    const struct
    {
        const char *page;
        bool result;
        const char *model;
    } rows[] = {
        {"0,1,2", true, "2/1/0"},
        {"0,,1", true, "2/1"},
        {"x", true, "2"}, // no number counts as 0
        {"0,5", false, "<untouched>"},
        {"-1", false, "<untouched>"},
        {"", false, "<untouched>"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.page);
        QString model = untouched;
        EXPECT_EQ(pageValues::gpiOutsToModel(row.page, model), row.result);
        EXPECT_EQ(model, QString(row.model));
        if (!row.result)
            continue;
        // The way back takes the slash form and gives the same mirrored codes with commas, so
        // "0//1" also comes out "2,1".
        QString page = untouched;
        QString modelList = QString(row.page);
        modelList.replace(',', '/');
        ASSERT_TRUE(pageValues::gpiOutsToUi(modelList, page));
        EXPECT_EQ(page, QString(row.model).replace('/', ','));
    }
}

// --- Labels ----------------------------------------------------------------

TEST(Labels, cutBelowTheByteLimitBetweenCharacters)
{
    // The limit is in UTF-8 bytes and the result stays strictly below it. Forty 'a' with 32 give
    // 31; 'é' takes 2 bytes, so 15 fit (30 bytes). The emoji takes 4 bytes after 28, ending at 32,
    // so it is cut at 32 and kept at 33, adding its two UTF-16 units (30). A limit of 0 or below
    // cuts nothing.
    const QString ascii(40, 'a');
    const QString twoByte(40, QChar(0x00E9)); // é
    const QString fourByte = QString::fromUtf8("abcdefghijklmnopqrstuvwxyz12\xF0\x9F\x98\x80z");
    const struct
    {
        QString label;
        int limit;
        QString cut;
    } rows[] = {
        {ascii, 32, QString(31, 'a')},
        {twoByte, 32, QString(15, QChar(0x00E9))},
        {fourByte, 32, fourByte.left(28)}, // the emoji would end at byte 32
        {fourByte, 33, fourByte.left(30)},
        {ascii, 0, ascii},
        {ascii, -1, ascii},
        {"", 32, ""},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.label.toStdString() + " " + std::to_string(row.limit));
        const QString cut = pageValues::truncateLabel(row.label, row.limit);
        EXPECT_EQ(cut, row.cut);
        // A cut never splits a character, so no replacement character appears.
        EXPECT_FALSE(cut.contains(QChar(QChar::ReplacementCharacter)));
    }
}

TEST(Labels, quotesAndBackslashesEscapedOnce)
{
    const struct
    {
        const char *text;
        const char *escaped; // escapeText
        const char *json; // jsonLabel, as the replies insert labels
    } rows[] = {
        {R"(a"b\c)", R"(a&quot;b\\c)", R"(a&quot;b\\c)"},
        {"&quot;", "&quot;", "&quot;"},
        {R"(\")", R"(\\&quot;)", R"(\\&quot;)"},
        {"plain", "plain", "plain"},
        {"tab\there", "tab\there", R"(tab\u0009here)"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(pageValues::escapeText(row.text), QString(row.escaped));
        EXPECT_EQ(jsonLabel(row.text), QString(row.json));
    }
    EXPECT_EQ(pageValues::escapeQuot(R"(a"b\c)"), QString(R"(a&quot;b\c)"));
    EXPECT_EQ(pageValues::escapeBackslash(R"(a"b\c)"), QString(R"(a"b\\c)"));
    EXPECT_EQ(pageValues::unescapeQuot("a&quot;b&quot;"), QString(R"(a"b")"));
    // unescapeQuot undoes only escapeQuot, so backslashes come back untouched.
    EXPECT_EQ(pageValues::unescapeQuot(pageValues::escapeQuot(R"("x\")")), QString(R"("x\")"));
}

// --- Comparing values ------------------------------------------------------

TEST(Differs, comparedUnderTheModelsType)
{
    // The rows pin the comparison: text "1" equals uint 1, int 1 and bool true, but not qint64 1;
    // uint against qulonglong differs; long and the other small integer types, double, float and
    // QTime compare by value; an empty text equals an invalid variant; a list always differs, even
    // from an equal list.
    const struct
    {
        const char *title;
        QVariant a;
        QVariant b;
        bool differs;
    } rows[] = {
        {"text 1, uint 1", "1", quint32(1), false},
        {"text 1, int 1", "1", 1, false},
        {"text 1, int 2", "1", 2, true},
        {"text 1, qint64 1", "1", qint64(1), true},
        {"uint 1, qulonglong 1", quint32(1), quint64(1), true},
        {"long 2^40 both", QVariant::fromValue(long(1) << 40), QVariant::fromValue(long(1) << 40),
            false},
        {"long 2^40 against 0", 0, QVariant::fromValue(long(1) << 40), true},
        {"unsigned long", "7", QVariant::fromValue(7ul), false},
        {"short", "-3", QVariant::fromValue(short(-3)), false},
        {"unsigned char", "200", QVariant::fromValue((unsigned char)200), false},
        {"text", "a", "a", false},
        {"text differs", "a", "b", true},
        {"invalid as text", "", QVariant(), false},
        {"bool", "1", true, false},
        {"bool differs", false, true, true},
        {"double", "0.5", 0.5, false},
        {"float", "0.1", 0.1f, false},
        {"time", QTime(1, 2, 3), QTime(1, 2, 3), false},
        {"time differs", QTime(1, 2, 3), QTime(1, 2, 4), true},
        {"list", QVariantList{1}, QVariantList{1}, true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.title);
        EXPECT_EQ(pageValues::differs({{"x", row.a}}, {{"x", row.b}}), row.differs);
    }
    // Keys missing from b are no change; the first differing key decides.
    EXPECT_FALSE(pageValues::differs({{"x", 1}, {"y", 2}}, {{"y", 2}}));
    EXPECT_TRUE(pageValues::differs({{"x", 1}, {"y", 2}}, {{"x", 1}, {"y", 3}}));
    EXPECT_FALSE(pageValues::differs({}, {{"y", 3}}));
}

} // namespace
