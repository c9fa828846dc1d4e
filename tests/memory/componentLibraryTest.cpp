/*
 * Drives component-library store and recall end to end through the hub fixture. store() and
 * recall() send cmd_CLibStore and cmd_CLibRecall with an address and a path; the tests then
 * inspect the scrambled XML files left in a per-test temporary folder, and read the component's
 * preset and parameters back through cmd_CptPreset and cmd_Prm. Free helpers decode a file into a
 * DOM document, let a test edit it and scramble it back, so recall can be fed files that store
 * would not write itself. Each test checks both sides: which files appear, and what the model
 * holds afterwards, including that a refused call leaves the preset name as it was.
 */
#include "fileHelpers.h"
#include "recordingHub.h"
#include "scramble.h"
#include "xmlHelpers.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Addresses are written "mem/cpt"; preset() and parameter() split them on the slash into the mem
// and cpt keys.
const QString oneWay = QStringLiteral("0/40006");
const QString twoWay = QStringLiteral("0/40014");
// The name a store writes into the file's Component element for oneWay;
// theComponentMustBeOfTheTwinsKind shows recall compares it with the target's kind.
const QString oneWayName = QStringLiteral("SpeakerProcessor/Speaker Processor  1 Way");

// Component-library files on their whole road: the hub's IData at device
// status 1, the device root with its real memories, the engine's twins, and
// the files in a temporary folder.
class ComponentLibrary : public hubTest
{
protected:
    // Set in the constructor rather than in SetUp, so it is already in place when SetUp calls
    // build(1).
    ComponentLibrary() { modules.realChildren = true; }
    void SetUp() override
    {
        build(1);
        modules.com->status = deviceStatus::offline;
    }

    // Each test gets its own QTemporaryDir, removed with its contents when the fixture is
    // destroyed, so every listing taken below starts from an empty folder.
    QTemporaryDir files;

    QString path(const QString &name) const { return files.filePath(name); }

    // An invalid mask leaves the cptLibMask key out entirely, which the tests keep apart from an
    // explicit all-zeros mask; in theLockAndTheMaskChooseTheFiles both cases write only the .ce3
    // file.
    bool store(const QString &address, const QString &file, const QVariant &mask = QVariant())
    {
        QVariantMap request{{"cptLibAddr", address}, {"cptLibPath", file}};
        if (mask.isValid())
            request.insert("cptLibMask", mask);
        return hub->set("cmd_CLibStore", request);
    }
    bool recall(const QString &address, const QString &file)
    {
        QVariantMap request{{"cptLibAddr", address}, {"cptLibPath", file}};
        return hub->set("cmd_CLibRecall", request);
    }

    // Every entry of the folder, hidden ones (a temporary file left over) too.
    static QStringList entries(const QString &folder)
    {
        // Sorted by name, so the result can be compared directly with a QStringList or with a
        // QMap's keys, which also come out sorted.
        return QDir(folder).entryList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }

    // The real component's preset fields as the model holds them.
    QVariantMap preset(const QString &address)
    {
        // Uses EXPECT rather than ASSERT because gtest's fatal assertions only compile in
        // functions returning void; the caller gets the map back whether or not the read
        // succeeded.
        QVariantMap map{{"mem", address.section('/', 0, 0)}, {"cpt", address.section('/', 1, 1)},
            {"flags", 3u}};
        EXPECT_TRUE(hub->get("cmd_CptPreset", map));
        return map;
    }
    // Name and lock written into the model as the device link would.
    void setPreset(const QString &address, const QString &name, quint16 lock)
    {
        ASSERT_TRUE(hub->rx("cmd_CptPreset",
            {{"mem", address.section('/', 0, 0)}, {"cpt", address.section('/', 1, 1)},
                {"name", name}, {"cptLock", lock}, {"flags", 3u}}));
    }

    // The position reads "elm/xPos/yPos/prmNo/index" and needs all five parts, since parts[0] to
    // parts[4] are indexed directly; "4/0/3/1/0" gives elm 4, xPos 0, yPos 3, prmNo 1, index 0.
    static QVariantMap parameter(const QString &address, const QString &position)
    {
        const QStringList parts = position.split('/');
        return {{"mem", address.section('/', 0, 0)}, {"cpt", address.section('/', 1, 1)},
            {"elm", parts[0].toInt()}, {"xPos", parts[1].toInt()}, {"yPos", parts[2].toInt()},
            {"prmNo", parts[3].toInt()}, {"index", parts[4].toUInt()}};
    }
    QVariant value(const QString &address, const QString &position)
    {
        QVariantMap map = parameter(address, position);
        // Mask 16 asks for the value together with its type, as the mask table in
        // engineCommandsTest's eachMaskFillsExactlyItsKeys fixes.
        map.insert("flags", 16u);
        // A refused read gives an invalid QVariant, so toInt() yields 0 and toFloat() 0.0 rather
        // than a value left over from an earlier call.
        return hub->get("cmd_Prm", map) ? map.value("val") : QVariant();
    }
    void setValue(const QString &address, const QString &position, const QVariant &val)
    {
        QVariantMap map = parameter(address, position);
        map.insert("val", val);
        ASSERT_TRUE(hub->set("cmd_Prm", map));
    }
};

// A relative path would resolve here, where the file it names lies.
class currentFolder
{
public:
    // Records the current folder before switching; the destructor switches back, so relative paths
    // resolve inside the test's temporary folder only while the guard object lives.
    explicit currentFolder(const QString &folder)
        : m_previous(QDir::currentPath())
    {
        EXPECT_TRUE(QDir::setCurrent(folder));
    }
    ~currentFolder() { QDir::setCurrent(m_previous); }

private:
    QString m_previous;
};

// Reads and descrambles a file into a DOM document; failures are reported but not fatal, and the
// document is then built from whatever bytes were obtained.
QDomDocument decoded(const QString &file)
{
    QByteArray scrambled;
    QByteArray plain;
    EXPECT_TRUE(readFile(scrambled, file)) << file.toStdString();
    EXPECT_TRUE(CScramble::decode(scrambled, plain)) << file.toStdString();
    return domFromBytes(plain);
}

void encodeTo(const QString &file, const QDomDocument &document)
{
    // The inverse of decoded(): the document is serialised and scrambled, because recall refuses a
    // plain XML file, as onlyAScrambledLibraryOfTheKnownGenerationIsRecalled shows.
    ASSERT_TRUE(writeFile(file, CScramble::encode(stableXmlBytes(document))));
}

// The file rewritten after `edit` changed its document.
void rewrite(const QString &file, const std::function<void(QDomDocument &)> &edit)
{
    QDomDocument document = decoded(file);
    edit(document);
    encodeTo(file, document);
}

// The "Value" text of the parameter at `address` ("" when there is none).
QString storedValue(const QDomDocument &document, const QString &address)
{
    // Returns the first Parameter anywhere in the document whose Address equals the text exactly,
    // so a later duplicate with the same address is never reached.
    const QDomNodeList parameters = document.elementsByTagName("Parameter");
    for (int i = 0; i < parameters.count(); ++i) {
        const QDomElement parameter = parameters.item(i).toElement();
        if (parameter.attribute("Address") == address)
            return parameter.firstChildElement("Value").text();
    }
    return QString();
}

void setStoredValue(QDomDocument &document, const QString &address, const QString &text)
{
    const QDomNodeList parameters = document.elementsByTagName("Parameter");
    for (int i = 0; i < parameters.count(); ++i) {
        QDomElement parameter = parameters.item(i).toElement();
        if (parameter.attribute("Address") == address) {
            QDomElement value = parameter.firstChildElement("Value");
            // Replaces the value of the Value element's first child, its text node, leaving
            // attributes and the element structure as they were.
            value.firstChild().setNodeValue(text);
            return;
        }
    }
    // Non-fatal, so the edit lambda and the rewrite around it still run to the end.
    ADD_FAILURE() << "no parameter " << address.toStdString();
}

} // namespace

// seed.ce3 exists, so recall's refusal comes from the address and not from a missing file; none of
// these addresses has a twin, and neither call may leave a new file or a log line behind.
TEST_F(ComponentLibrary, aComponentWithoutATwinFailsBeforeAnyFile)
{
    ASSERT_TRUE(writeFile(path("seed.ce3"), "unused"));
    for (const QString &address :
        {QStringLiteral("0/20013"), QStringLiteral("0/99999"), QStringLiteral("0"), QString()}) {
        SCOPED_TRACE(address.toStdString());
        EXPECT_FALSE(store(address, path("amp.ce3"), "0/1"));
        EXPECT_FALSE(recall(address, path("seed.ce3")));
    }
    EXPECT_EQ(entries(files.path()), QStringList({"seed.ce3"}));
    EXPECT_TRUE(log().isEmpty());
}

// Which files a store writes and the "mask" of each: the lock wins over the
// request's mask, and a mask of zeros asks for nothing.
TEST_F(ComponentLibrary, theLockAndTheMaskChooseTheFiles)
{
    // written maps each file name to the mask attribute expected on its root; its sorted keys must
    // equal the folder listing exactly.
    const struct
    {
        const char *name;
        quint16 lock;
        QVariant mask;
        QMap<QString, QString> written; // file name -> its "mask"
    } rows[] = {
        {"no lock, no mask", 0, QVariant(), {{"amp.ce3", "0"}}},
        {"no lock, zeros", 0, "0/0/0", {{"amp.ce3", "0"}}},
        {"no lock, a mask", 0, "0/1/0/2", {{"amp.ce3", "0"}, {"amp.ce3p", "0/1/0/2"}}},
        {"a lock", 0x43, "0/1/0/2", {{"amp.ce3p", "2/0/0/1/0/0/0/0"}}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const QString folder = path(row.name);
        ASSERT_TRUE(QDir().mkpath(folder));
        // Set again for every row so the lock of the previous row does not carry over, and the
        // name "before" shows that the store itself renames the preset.
        setPreset(oneWay, "before", row.lock);
        // No suffix is given: store adds .ce3, and .ce3p when it writes that file too.
        ASSERT_TRUE(store(oneWay, folder + "/amp", row.mask));
        EXPECT_EQ(entries(folder), QStringList(row.written.keys()));
        for (auto it = row.written.cbegin(); it != row.written.cend(); ++it) {
            SCOPED_TRACE(it.key().toStdString());
            const QDomDocument document = decoded(folder + "/" + it.key());
            const QDomElement root = document.documentElement();
            EXPECT_EQ(root.tagName(), "CPTLibrary");
            EXPECT_EQ(root.attribute("editor"), "ZOR Editor");
            EXPECT_EQ(root.attribute("version"), "1.0.0");
            EXPECT_EQ(root.attribute("mask"), it.value());
            const QDomElement component = root.firstChildElement("Component");
            EXPECT_EQ(component.attribute("name"), oneWayName);
            EXPECT_TRUE(component.nextSiblingElement().isNull());
            EXPECT_EQ(storedValue(document, "1/0/0/1/0"), "0"); // delay time, unsigned
            EXPECT_EQ(storedValue(document, "2/0/0/2/0"), "20000.000000"); // frequency, "%f"
        }
        // After the store the preset's name is the file's base name, and its lock is the one set
        // above.
        const QVariantMap model = preset(oneWay);
        EXPECT_EQ(model.value("name").toString(), "amp");
        EXPECT_EQ(model.value("cptLock").toUInt(), row.lock);
    }
    EXPECT_TRUE(log().isEmpty());
}

TEST_F(ComponentLibrary, thePathNamesThePairAndThePreset)
{
    const struct
    {
        const char *file;
        QVariant mask;
        QStringList written;
    } rows[] = {
        {"amp.b.ce3p", "0/1/0/2", {"amp.b.ce3", "amp.b.ce3p"}},
        {"amp.b.ce3", "0/1/0/2", {"amp.b.ce3", "amp.b.ce3p"}},
        {"amp.CE3", "0/1", {"amp.CE3.ce3", "amp.CE3.ce3p"}},
        {"amp.ce3p", QVariant(), {"amp.ce3p.ce3"}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.file);
        // One folder per row, named after the file plus .d, so no row sees another row's files.
        const QString folder = path(row.file + QStringLiteral(".d"));
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(store(oneWay, folder + "/" + row.file, row.mask));
        EXPECT_EQ(entries(folder), row.written);
        EXPECT_EQ(preset(oneWay).value("name").toString(), "amp");
    }
}

TEST_F(ComponentLibrary, aRecallBringsBackTheStoredSettingsNameAndLock)
{
    setValue(oneWay, "0/0/0/0/0", -600); // input level
    setValue(oneWay, "4/0/3/1/0", 250.5f); // a PEQ band's frequency
    // Lock 0x43 makes store write only the .ce3p file, as in the lock row of
    // theLockAndTheMaskChooseTheFiles; the listing below checks that.
    setPreset(oneWay, "before", 0x43);
    ASSERT_TRUE(store(oneWay, path("amp.b.ce3p")));
    ASSERT_EQ(entries(files.path()), QStringList({"amp.b.ce3p"}));

    setValue(oneWay, "0/0/0/0/0", 300);
    setValue(oneWay, "4/0/3/1/0", 1000.0f);
    setPreset(oneWay, "other", 0);
    // Cleared here so the cmd_Prm checked at the end can only have come from the recall.
    receiver.clear();
    ASSERT_TRUE(recall(oneWay, path("amp.b.ce3p")));
    EXPECT_EQ(value(oneWay, "0/0/0/0/0").toInt(), -600);
    EXPECT_FLOAT_EQ(value(oneWay, "4/0/3/1/0").toFloat(), 250.5f);
    const QVariantMap model = preset(oneWay);
    EXPECT_EQ(model.value("name").toString(), "amp");
    EXPECT_EQ(model.value("cptLock").toUInt(), 0x43u);
    EXPECT_TRUE(receiver.names.contains("cmd_Prm")); // the editor hears of the change
    EXPECT_TRUE(log().isEmpty());
}

TEST_F(ComponentLibrary, onlyAScrambledLibraryOfTheKnownGenerationIsRecalled)
{
    ASSERT_TRUE(store(oneWay, path("amp.ce3")));
    const QDomDocument stored = decoded(path("amp.ce3"));
    // The same document written unscrambled is refused on recall.
    ASSERT_TRUE(writeFile(path("plain.ce3"), stableXmlBytes(stored)));
    EXPECT_FALSE(recall(oneWay, path("plain.ce3")));

    // Versions 1.0 and 1.0.x are recalled; a different minor or major version, or the bare "1", is
    // refused.
    const struct
    {
        const char *version;
        bool recalled;
    } rows[] = {
        {"1.0.0", true},
        {"1.0.9", true},
        {"1.0", true},
        {"1.1.0", false},
        {"2.0.0", false},
        {"1", false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.version);
        // Cloned so every row edits a fresh copy of the stored document instead of the previous
        // row's.
        QDomDocument document = stored.cloneNode().toDocument();
        document.documentElement().setAttribute("version", row.version);
        encodeTo(path("version.ce3"), document);
        EXPECT_EQ(recall(oneWay, path("version.ce3")), row.recalled);
    }
}

TEST_F(ComponentLibrary, theComponentMustBeOfTheTwinsKind)
{
    ASSERT_TRUE(store(oneWay, path("amp.ce3")));
    rewrite(path("amp.ce3"), [](QDomDocument &document) {
        document.documentElement()
            .firstChildElement("Component")
            .setAttribute("name", "SpeakerProcessor/Speaker Processor  2 Way");
    });
    setPreset(oneWay, "before", 0);
    // The kind is checked before anything changes: the preset still carries the name "before".
    EXPECT_FALSE(recall(oneWay, path("amp.ce3")));
    EXPECT_EQ(preset(oneWay).value("name").toString(), "before");
}

TEST_F(ComponentLibrary, aLibraryWithoutComponentSetsOnlyNameAndLock)
{
    ASSERT_TRUE(store(oneWay, path("amp.ce3")));
    // Without a Component element there are no parameters to apply, yet the root mask still sets
    // the lock, and this nine-entry mask gives 0x31.
    rewrite(path("amp.ce3"), [](QDomDocument &document) {
        QDomElement root = document.documentElement();
        root.removeChild(root.firstChildElement("Component"));
        root.setAttribute("mask", "1/0/2/0/0/0/0/0/2");
    });
    setValue(oneWay, "0/0/0/0/0", 300);
    ASSERT_TRUE(recall(oneWay, path("amp.ce3")));
    EXPECT_EQ(value(oneWay, "0/0/0/0/0").toInt(), 300);
    const QVariantMap model = preset(oneWay);
    EXPECT_EQ(model.value("name").toString(), "amp");
    EXPECT_EQ(model.value("cptLock").toUInt(), 0x31u); // the ninth entry is no field
}

// The two ways' parameter-EQ bypass switches are kept negated in the files.
TEST_F(ComponentLibrary, theBypassSwitchesAreInvertedBothWays)
{
    // Only the second way's bypass is switched on; the file then holds 0 for it and 1 for the
    // first way's, which was left alone.
    setValue(twoWay, "6/1/0/2/0", 1);
    ASSERT_TRUE(store(twoWay, path("amp.ce3")));
    const QDomDocument document = decoded(path("amp.ce3"));
    EXPECT_EQ(storedValue(document, "6/0/0/2/0"), "1");
    EXPECT_EQ(storedValue(document, "6/1/0/2/0"), "0");
    EXPECT_EQ(storedValue(document, "6/0/0/1/0"), "0"); // the mute beside them is plain

    // Writing the reversed values back: file 0 becomes 1 in the model and file 1 becomes 0, while
    // the mute is taken as written.
    rewrite(path("amp.ce3"), [](QDomDocument &edited) {
        setStoredValue(edited, "6/0/0/2/0", "0");
        setStoredValue(edited, "6/1/0/2/0", "1");
        setStoredValue(edited, "6/0/0/1/0", "1");
    });
    ASSERT_TRUE(recall(twoWay, path("amp.ce3")));
    EXPECT_EQ(value(twoWay, "6/0/0/2/0").toUInt(), 1u);
    EXPECT_EQ(value(twoWay, "6/1/0/2/0").toUInt(), 0u);
    EXPECT_EQ(value(twoWay, "6/0/0/1/0").toUInt(), 1u);
}

TEST_F(ComponentLibrary, parametersThatDoNotReadAreSkipped)
{
    setValue(oneWay, "0/0/0/0/0", -600);
    setValue(oneWay, "3/0/0/1/0", 50); // limiter attack
    ASSERT_TRUE(store(oneWay, path("amp.ce3")));
    // Three edits: a value that is not a number, a readable new value, and a copy of the first
    // Parameter with only four address parts; recall must still succeed and apply only the
    // readable one.
    rewrite(path("amp.ce3"), [](QDomDocument &document) {
        setStoredValue(document, "0/0/0/0/0", "loud"); // not a number
        setStoredValue(document, "3/0/0/1/0", "70");
        QDomElement component = document.documentElement().firstChildElement("Component");
        QDomElement shortAddress = component.firstChildElement("Parameter").cloneNode().toElement();
        shortAddress.setAttribute("Address", "0/0/0/0");
        component.appendChild(shortAddress);
    });
    // Changed after the store, so a value still at 300 after recall shows the "loud" entry was
    // skipped.
    setValue(oneWay, "0/0/0/0/0", 300);
    ASSERT_TRUE(recall(oneWay, path("amp.ce3")));
    EXPECT_EQ(value(oneWay, "0/0/0/0/0").toInt(), 300);
    EXPECT_EQ(value(oneWay, "3/0/0/1/0").toInt(), 70);
}

// The path is the editor's: a store writes only to an absolute path whose
// folder exists and never through a link, and checks every file of a pair
// before it writes the first.
TEST_F(ComponentLibrary, anUnsafeStorePathWritesNothing)
{
    // Two links to a target that does not exist in an empty folder, plus a folder named like a
    // library file; every row must leave this listing unchanged.
    ASSERT_TRUE(QDir().mkpath(path("elsewhere")));
    ASSERT_TRUE(QFile::link(path("elsewhere/target"), path("link.ce3")));
    // With a mask, path("pair") asks for pair.ce3 and pair.ce3p; pair.ce3p being a link must stop
    // the store before pair.ce3 is written.
    ASSERT_TRUE(QFile::link(path("elsewhere/target"), path("pair.ce3p")));
    ASSERT_TRUE(QDir().mkpath(path("folder.ce3")));
    const QStringList before = entries(files.path());
    const struct
    {
        const char *name;
        QString file;
        QVariant mask;
    } rows[] = {
        {"relative", "amp.ce3", QVariant()},
        {"missing folder", path("missing/amp.ce3"), QVariant()},
        {"a link", path("link.ce3"), QVariant()},
        {"a folder", path("folder.ce3"), QVariant()},
        {"the pair's second a link", path("pair"), "0/1"},
        {"NUL", path("amp") + QChar(0) + ".ce3", QVariant()},
    };
    // Switched only now, so the relative "amp.ce3" row would resolve into the watched temporary
    // folder if it were accepted.
    const currentFolder here(files.path());
    setPreset(oneWay, "before", 0);
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_FALSE(store(oneWay, row.file, row.mask));
        EXPECT_EQ(entries(files.path()), before);
        // elsewhere stays empty, so neither link was followed to create its target.
        EXPECT_TRUE(entries(path("elsewhere")).isEmpty());
        // A refused store leaves the preset name as it was.
        EXPECT_EQ(preset(oneWay).value("name").toString(), "before");
    }
}

TEST_F(ComponentLibrary, anUnsafeRecallPathReadsNothing)
{
    ASSERT_TRUE(store(oneWay, path("amp.ce3")));
    // Well-formed and scrambled: only its size refuses it.
    ASSERT_TRUE(writeFile(path("large.ce3"),
        CScramble::encode(
            stableXmlBytes(decoded(path("amp.ce3"))) + QByteArray(9 * 1024 * 1024, ' '))));
    // The relative row names amp.ce3, which exists in this folder, so its refusal rests on the
    // path being relative.
    const currentFolder here(files.path());
    const struct
    {
        const char *name;
        QString file;
    } rows[] = {
        {"relative", "amp.ce3"},
        {"NUL", path("amp.ce3") + QChar(0) + "x"},
        {"missing", path("missing/amp.ce3")},
        {"a folder", files.path()},
        {"larger than 8 MiB", path("large.ce3")},
    };
    // Reset to "before" so any recall that did go through would show up as the name "amp".
    setPreset(oneWay, "before", 0);
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_FALSE(recall(oneWay, row.file));
        EXPECT_EQ(preset(oneWay).value("name").toString(), "before");
    }
}
