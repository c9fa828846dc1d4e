/*
 * Tests libVMemAdapter, which keeps presets as items in the player's library and maps each preset
 * UID ("srcUid") to an item number ("dstUid"). The adapter writes that mapping out as "cptLib"
 * children of a library element. The LibraryAdapter fixture builds on playerFixture, whose player,
 * libData, bytesOf and storeBytes let the tests look at the library directly. It also holds a
 * document with one "pnlCpt" element, where tests stage references for fetchCptLibs to read. The
 * tests cover store, recall, deletion by owner or UID, fetch and write round trips, copying into a
 * buffer and pasting from it, and an adapter without a player.
 */
#include "libVMemAdapter.h"
#include "playerFixture.h"

#include <QDomDocument>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

using referenceList = QList<QPair<QString, QString>>;

// Settings of one song preset; two calls with one name give equal maps, so a recalled map can be
// compared with a fresh call.
QVariantMap song(const QString &name)
{
    return {{"mp3_folder", "music"}, {"mp3_name", name}, {"mp3_oneShot", 1}, {"mp3_startStop", 0},
        {"mp3_play", 2}, {"mp3_startMode", 1}};
}

// The "srcUid" and "dstUid" of the element's own "cptLib" children, in document order.
referenceList cptLibs(const QDomElement &library)
{
    referenceList found;
    // Only direct children are scanned, so nested "cptLib" elements are not returned; a missing
    // attribute reads as an empty string.
    for (QDomElement child = library.firstChildElement(); !child.isNull();
         child = child.nextSiblingElement()) {
        if (child.tagName() == "cptLib")
            found.append({child.attribute("srcUid"), child.attribute("dstUid")});
    }
    return found;
}

class LibraryAdapter : public playerFixture
{
protected:
    // The library element is attached at construction, so elements added under it by addCptLib are
    // part of document and show in document.toByteArray().
    LibraryAdapter() { document.appendChild(library); }

    // Uses EXPECT because ASSERT cannot return a value; on a refused store the returned uid is
    // whatever storePreset left in the empty string.
    QString store(const QString &owner, const QVariantMap &settings)
    {
        QString uid;
        EXPECT_TRUE(adapter.storePreset(uid, owner, settings));
        return uid;
    }
    // The adapter's references as it writes them into a library file.
    referenceList references()
    {
        // A fresh document on each call, so the list shows only what writeCptLibs emits now.
        QDomDocument written;
        QDomElement element = written.createElement("pnlCpt");
        written.appendChild(element);
        EXPECT_TRUE(adapter.writeCptLibs(element));
        return cptLibs(element);
    }
    // Item number written for uid, or an empty string when the adapter holds no reference for it.
    QString numberOf(const QString &uid)
    {
        for (const auto &reference : references()) {
            if (reference.first == uid)
                return reference.second;
        }
        return QString();
    }
    // Creates the element from document and appends it to parent, which may be library or any
    // element nested in it.
    QDomElement addCptLib(QDomElement parent, const QString &uid, const QString &number)
    {
        QDomElement element = document.createElement("cptLib");
        element.setAttribute("srcUid", uid);
        element.setAttribute("dstUid", number);
        parent.appendChild(element);
        return element;
    }

    libVMemAdapter adapter{&player};
    QDomDocument document;
    // Declared after document, and members initialise in declaration order, so createElement runs
    // on an already constructed document.
    QDomElement library = document.createElement("pnlCpt");
};

TEST_F(LibraryAdapter, twoStoresOfOneSongGiveTwoUidsForTwoItems)
{
    const QString first = store("pnlMp3Keys", song("intro.mp3"));
    const QString second = store("pnlMp3Keys", song("intro.mp3"));

    // Braces around lowercase hex groups of 8, 4, 4, 4 and 12 digits.
    const QRegularExpression uidForm(
        "^\\{[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\}$");
    EXPECT_TRUE(uidForm.match(first).hasMatch()) << first.toStdString();
    EXPECT_TRUE(uidForm.match(second).hasMatch()) << second.toStdString();
    EXPECT_NE(first, second);

    const referenceList written = references();
    ASSERT_EQ(written.size(), 2);
    EXPECT_NE(written[0].second, written[1].second);
    // References are written sorted by UID, not in the order the presets were stored.
    EXPECT_LT(written[0].first, written[1].first); // in UID order
    for (const auto &reference : written)
        EXPECT_FALSE(bytesOf(reference.second).isEmpty()) << reference.second.toStdString();

    QVariantMap settings;
    // Recalling by the second UID gives back exactly the stored settings.
    ASSERT_TRUE(adapter.recallPreset(settings, second));
    EXPECT_EQ(settings, song("intro.mp3"));
}

TEST_F(LibraryAdapter, aRefusedStoreLeavesOutputAndReferencesAlone)
{
    const QByteArray libraryBefore = libData();
    QString uid = "kept";
    // An empty owner is refused; uid keeps "kept", so the output is written only on success.
    EXPECT_FALSE(adapter.storePreset(uid, QString(), song("a")));
    EXPECT_EQ(uid, "kept");
    EXPECT_TRUE(references().isEmpty());
    EXPECT_EQ(libData(), libraryBefore);
}

TEST_F(LibraryAdapter, aRecallWithoutAnItemLeavesTheMapUntouched)
{
    const QString number = storeBytes("pnlMp3Keys", "bytes");
    // "{gone}" points at number 9 and "{zero}" at 0. Together with "{unknown}", which has no
    // reference, and the empty UID, every recall below must fail and leave settings as given.
    addCptLib(library, "{gone}", "9");
    addCptLib(library, "{zero}", "0");
    ASSERT_TRUE(adapter.fetchCptLibs(library));
    for (const char *uid : {"{gone}", "{zero}", "{unknown}", ""}) {
        SCOPED_TRACE(uid);
        QVariantMap settings{{"kept", true}};
        EXPECT_FALSE(adapter.recallPreset(settings, uid));
        EXPECT_EQ(settings, QVariantMap({{"kept", true}}));
    }
    // The failed recalls leave the stored item's bytes unchanged.
    EXPECT_EQ(bytesOf(number), "bytes");
}

TEST_F(LibraryAdapter, deletingAllOfAnOwnerKeepsOtherOwnersItemsAndReferences)
{
    const QString wall1 = store("pnlMp3Keys", song("a"));
    const QString phone = store("scpMp3Keys", song("b"));
    const QString wall2 = store("pnlMp3Keys", song("c"));
    const QString phoneNumber = numberOf(phone);
    ASSERT_FALSE(phoneNumber.isEmpty());

    // An empty UID deletes every item of the owner.
    ASSERT_TRUE(adapter.deletePresets("pnlMp3Keys", QString()));

    EXPECT_EQ(references(), referenceList({{phone, phoneNumber}}));
    QVariantMap settings;
    EXPECT_FALSE(adapter.recallPreset(settings, wall1));
    EXPECT_FALSE(adapter.recallPreset(settings, wall2));
    ASSERT_TRUE(adapter.recallPreset(settings, phone));
    EXPECT_EQ(settings.value("mp3_name").toString(), "b");
    QStringList removed;
    // Asking the player directly confirms no "pnlMp3Keys" item is left in the library, not only
    // that the references went.
    ASSERT_TRUE(player.deleteItems(removed, "pnlMp3Keys", QString()));
    EXPECT_TRUE(removed.isEmpty());
}

TEST_F(LibraryAdapter, aKnownUidOfAnotherOwnersItemDeletesNothing)
{
    const QString uid = store("scpMp3Keys", song("a"));
    const referenceList before = references();
    const QByteArray libraryBefore = libData();

    // Succeeds yet changes nothing: the UID belongs to a "scpMp3Keys" item, so deleting under
    // "pnlMp3Keys" skips it instead of refusing.
    EXPECT_TRUE(adapter.deletePresets("pnlMp3Keys", uid));

    EXPECT_EQ(references(), before);
    EXPECT_EQ(libData(), libraryBefore);
}

TEST_F(LibraryAdapter, deletingOneUidDropsItsItemAndOnlyItsReference)
{
    const QString kept = store("pnlMp3Keys", song("a"));
    const QString gone = store("pnlMp3Keys", song("b"));
    const referenceList before = references();

    ASSERT_TRUE(adapter.deletePresets("pnlMp3Keys", gone));

    ASSERT_EQ(references().size(), 1);
    EXPECT_EQ(references().first().first, kept);
    // For each earlier reference, its bytes are empty exactly when it was the deleted UID.
    for (const auto &reference : before)
        EXPECT_EQ(bytesOf(reference.second).isEmpty(), reference.first == gone);
}

// Two UIDs of one item (a library pasted twice into one file): the item's
// deletion drops the first of them in UID order, whichever UID was named.
TEST_F(LibraryAdapter, aDeletedItemDropsItsFirstReferenceOnly)
{
    // Both UIDs map to one number and are fetched in the order "{b}", "{a}". Deleting by "{b}"
    // drops "{a}", the first in UID order, and leaves "{b}" pointing at the deleted number.
    const QString number = storeBytes("pnlMp3Keys", "shared");
    addCptLib(library, "{b}", number);
    addCptLib(library, "{a}", number);
    ASSERT_TRUE(adapter.fetchCptLibs(library));

    ASSERT_TRUE(adapter.deletePresets("pnlMp3Keys", "{b}"));

    EXPECT_TRUE(bytesOf(number).isEmpty());
    EXPECT_EQ(references(), referenceList({{"{b}", number}}));
}

// One row of the parameterised delete test: the owner and UID passed to deletePresets and the
// result expected.
struct deleteRow
{
    const char *name;
    const char *owner;
    const char *uid;
    bool result;
};

// Lets gtest print the row's name in failure messages.
void PrintTo(const deleteRow &row, std::ostream *os)
{
    *os << row.name;
}

class LibraryAdapterDelete : public LibraryAdapter, public ::testing::WithParamInterface<deleteRow>
{ };

// Nothing is deleted and the references stay, whatever the result.
TEST_P(LibraryAdapterDelete, changesNothing)
{
    // The library holds one item; the staged references point at "1", at no number, at the
    // malformed "x1" and at "0".
    storeBytes("pnlMp3Keys", "a");
    addCptLib(library, "{item}", "1");
    addCptLib(library, "{empty}", "");
    addCptLib(library, "{bad}", "x1");
    addCptLib(library, "{zero}", "0");
    ASSERT_TRUE(adapter.fetchCptLibs(library));
    const referenceList before = references();
    const QByteArray libraryBefore = libData();

    // The result depends on the row, but the references and library bytes must stay as they were.
    EXPECT_EQ(adapter.deletePresets(GetParam().owner, GetParam().uid), GetParam().result);

    EXPECT_EQ(references(), before);
    EXPECT_EQ(libData(), libraryBefore);
}

// An unknown UID, or one whose reference has no number, counts as nothing to delete and succeeds.
// A malformed or zero number and an empty owner are refused. An owner without items succeeds.
INSTANTIATE_TEST_SUITE_P(Rows, LibraryAdapterDelete,
    ::testing::Values(deleteRow{"unknownUid", "pnlMp3Keys", "{unknown}", true},
        deleteRow{"referenceWithoutNumber", "pnlMp3Keys", "{empty}", true},
        deleteRow{"malformedNumber", "pnlMp3Keys", "{bad}", false},
        deleteRow{"zeroNumber", "pnlMp3Keys", "{zero}", false},
        deleteRow{"noOwner", "", "{item}", false},
        deleteRow{"noOwnerForAll", "", "", false},
        deleteRow{"ownerWithoutItems", "scpMp3Keys", "", true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(LibraryAdapter, fetchReadsOnlyDirectCptLibChildren)
{
    // The reference of this stored preset is gone after the first fetch, so a fetch replaces the
    // adapter's references instead of merging them.
    store("pnlMp3Keys", song("replaced"));
    QDomElement nested = document.createElement("pnls");
    library.appendChild(nested);
    addCptLib(nested, "{nested}", "7");
    ASSERT_TRUE(adapter.fetchCptLibs(library));
    // The nested "cptLib" is ignored, so the first fetch leaves no references at all.
    EXPECT_TRUE(references().isEmpty());

    addCptLib(library, "{b}", "2");
    library.appendChild(document.createElement("other"));
    addCptLib(library, "{a}", "1");
    addCptLib(library, "{b}", "3");
    library.appendChild(document.createElement("cptLib")); // both attributes missing
    ASSERT_TRUE(adapter.fetchCptLibs(library));
    // The repeated "{b}" keeps its last number, 3. The attribute-less "cptLib" gives an empty
    // pair, and the output is sorted by UID, so that pair comes first.
    EXPECT_EQ(references(), referenceList({{"", ""}, {"{a}", "1"}, {"{b}", "3"}}));
}

TEST_F(LibraryAdapter, writtenReferencesReadBackUnchanged)
{
    store("pnlMp3Keys", song("a"));
    store("pnlMp3Keys", song("b"));
    store("pnlMp3Keys", song("c"));
    const referenceList before = references();

    // Written into the fixture's document, serialised and parsed again, so the round trip goes
    // through text.
    ASSERT_TRUE(adapter.writeCptLibs(library));
    QDomDocument parsed;
    ASSERT_TRUE(parsed.setContent(document.toByteArray()));
    // A second adapter on the same player must write back exactly the first adapter's references.
    libVMemAdapter other(&player);
    ASSERT_TRUE(other.fetchCptLibs(parsed.documentElement()));
    QDomDocument written;
    QDomElement element = written.createElement("scpCpt");
    ASSERT_TRUE(other.writeCptLibs(element));
    EXPECT_EQ(cptLibs(element), before);
}

TEST_F(LibraryAdapter, aCopyStopsAtAReferenceToADeletedItem)
{
    const QString first = storeBytes("pnlMp3Keys", "first");
    const QString deleted = storeBytes("pnlMp3Keys", "deleted");
    const QString third = storeBytes("pnlMp3Keys", "third");
    // Removed through the player, so "deleted" is a number that no longer resolves to an item.
    ASSERT_TRUE(player.deleteItem("pnlMp3Keys", deleted));
    addCptLib(library, "{c}", first);
    addCptLib(library, "{a}", deleted);
    addCptLib(library, "{b}", third);

    QVariantMap buffer{{"{old}", QByteArray("old")}};
    // The copy follows document order: "{c}" is copied, "{a}" fails and stops it, and "{b}" is
    // never reached. The old "{old}" entry does not survive.
    EXPECT_FALSE(adapter.copyCptLibs(buffer, library));
    EXPECT_EQ(buffer, QVariantMap({{"{c}", QByteArray("first")}}));
}

TEST_F(LibraryAdapter, aCopyTakesTheBytesOfEveryDirectCptLib)
{
    const QString first = storeBytes("pnlMp3Keys", "first");
    const QString second = storeBytes("scpMp3Keys", "second");
    addCptLib(library, "{b}", first);
    addCptLib(library, "{a}", second);
    QDomElement nested = document.createElement("pnls");
    library.appendChild(nested);
    addCptLib(nested, "{nested}", "99");

    QVariantMap buffer{{"{old}", QByteArray("old")}};
    ASSERT_TRUE(adapter.copyCptLibs(buffer, library));
    // The owner does not matter for a copy, so the "scpMp3Keys" item is taken too; the nested
    // reference to 99 is ignored.
    EXPECT_EQ(buffer,
        QVariantMap({{"{a}", QByteArray("second")}, {"{b}", QByteArray("first")}}));
    EXPECT_TRUE(references().isEmpty()); // a copy does not touch the references
}

TEST_F(LibraryAdapter, aPasteStoresEveryPresetAsANewItemUnderItsUid)
{
    // An item of another owner is stored first, so the pasted items get the numbers 2, 3 and 4.
    storeBytes("scnMp3Key", "taken");
    const QVariantMap buffer{{"{a}", QByteArray("one")}, {"{b}", QByteArray("two")},
        {"{c}", QByteArray("three")}};

    ASSERT_TRUE(adapter.pasteCptLibs(library, "pnlMp3Keys", buffer));

    const referenceList pasted = cptLibs(library);
    ASSERT_EQ(pasted.size(), 3);
    QStringList numbers;
    for (int i = 0; i < pasted.size(); ++i) {
        SCOPED_TRACE(i);
        // The "cptLib" children are appended in buffer key order, and QVariantMap keeps its keys
        // sorted: "{a}", "{b}", "{c}".
        EXPECT_EQ(pasted[i].first, buffer.keys().at(i));
        EXPECT_EQ(bytesOf(pasted[i].second), buffer.value(pasted[i].first).toByteArray());
        numbers.append(pasted[i].second);
    }
    EXPECT_EQ(numbers, QStringList({"2", "3", "4"}));
    // The pasted references go into the given element, not into the adapter's own list.
    EXPECT_TRUE(references().isEmpty()); // the pasted file carries them
    QStringList removed;
    ASSERT_TRUE(player.deleteItems(removed, "pnlMp3Keys", QString()));
    // The player lists exactly the new numbers under the owner, so each preset became its own new
    // item.
    EXPECT_EQ(removed, numbers);
}

TEST_F(LibraryAdapter, anEmptyPasteSucceedsAndAppendsNothing)
{
    // An empty buffer succeeds and adds no child to the element.
    ASSERT_TRUE(adapter.pasteCptLibs(library, "pnlMp3Keys", {}));
    EXPECT_FALSE(library.hasChildNodes());
}

// Whether the library is first filled through fullLibrary(), and the bytes stored for "{b}";
// either case makes the paste fail partway.
struct failedPasteRow
{
    const char *name;
    bool fullLibrary;
    QByteArray secondBytes;
};

void PrintTo(const failedPasteRow &row, std::ostream *os)
{
    *os << row.name;
}

class LibraryAdapterFailedPaste : public LibraryAdapter,
                                  public ::testing::WithParamInterface<failedPasteRow>
{ };

TEST_P(LibraryAdapterFailedPaste, undoesEveryStoreAndAppendsNoCptLib)
{
    if (GetParam().fullLibrary) {
        QVariantMap data{{"data", fullLibrary()}};
        ASSERT_TRUE(player.setLibData(data));
    } else {
        storeBytes("scnMp3Key", "taken");
    }
    // A reference already in the element, which must survive the failed paste unchanged.
    addCptLib(library, "{kept}", "1");
    const QByteArray libraryBefore = libData();
    const QVariantMap buffer{{"{a}", QByteArray("one")}, {"{b}", GetParam().secondBytes},
        {"{c}", QByteArray("three")}};

    EXPECT_FALSE(adapter.pasteCptLibs(library, "pnlMp3Keys", buffer));

    // No "cptLib" is appended, not even for "{a}", which was stored before the failure. The equal
    // libData shows that stored item was undone too.
    EXPECT_EQ(cptLibs(library), referenceList({{"{kept}", "1"}}));
    EXPECT_EQ(libData(), libraryBefore);
    QStringList removed;
    ASSERT_TRUE(player.deleteItems(removed, "pnlMp3Keys", QString()));
    EXPECT_TRUE(removed.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Rows, LibraryAdapterFailedPaste,
    ::testing::Values(failedPasteRow{"fullLibrary", true, QByteArray("two")},
        failedPasteRow{"emptyPresetBytes", false, QByteArray()}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(LibraryAdapterWithoutPlayer, refusesWhatNeedsTheLibraryAndKeepsItsReferences)
{
    // With a null player, fetch and write still work on the references alone. Every call that
    // needs the library fails, including an empty paste and a delete of all items.
    libVMemAdapter adapter(nullptr);
    QDomDocument document;
    QDomElement library = document.createElement("scpCpt");
    document.appendChild(library);
    QDomElement reference = document.createElement("cptLib");
    reference.setAttribute("srcUid", "{a}");
    reference.setAttribute("dstUid", "1");
    library.appendChild(reference);

    ASSERT_TRUE(adapter.fetchCptLibs(library));
    QString uid;
    EXPECT_FALSE(adapter.storePreset(uid, "scpMp3Keys", song("a")));
    QVariantMap settings;
    EXPECT_FALSE(adapter.recallPreset(settings, "{a}"));
    EXPECT_FALSE(adapter.deletePresets("scpMp3Keys", "{a}"));
    EXPECT_FALSE(adapter.deletePresets("scpMp3Keys", QString()));
    QVariantMap buffer;
    EXPECT_FALSE(adapter.copyCptLibs(buffer, library));
    EXPECT_FALSE(adapter.pasteCptLibs(library, "scpMp3Keys", {}));

    QDomElement written = document.createElement("scpCpt");
    ASSERT_TRUE(adapter.writeCptLibs(written));
    // The fetched reference outlives every failed call and is written back unchanged.
    EXPECT_EQ(cptLibs(written), referenceList({{"{a}", "1"}}));
}

} // namespace
