// Presets in the project file of the real process offline: the page client
// stores them, the editor simulator saves the project, the test damages the
// saved file and the editor loads it again.

#include "pagesOnlineFixture.h"

#include <QDomDocument>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

#include <functional>

namespace {

class SceneProjectProcess : public PagesOnline
{
protected:
    // The process with the page open, presets 0 "A", 1 "B" and 2 "C" stored
    // (2 the current one) and the project saved.
    void prepare(quint16 linkPort)
    {
        startProcess(linkPort);
        openPage();
        ASSERT_FALSE(HasFatalFailure());
        for (const auto &[number, label] : {std::pair{"0", "A"}, {"1", "B"}, {"2", "C"}})
            ASSERT_EQ(store(number, label), "ok") << stderrText();
        ASSERT_EQ(resultOf(QStringLiteral("save_project")), "ok");
        QFile file(projectFile(processId));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        saved = file.readAll();
    }

    QString store(const QString &number, const QString &label)
    {
        return answer(page,
            QStringLiteral(R"(<cmd cmd="store_preset" no="%1" option="0" label="%2"/>)")
                .arg(number, label))
            .value("result")
            .toString();
    }

    // The saved project with `change` made to its element `tag` ("SceneTables"
    // unless told), written in place of the project file, after the live model
    // moved on: preset 5 stored and current, so what a load takes shows.
    void writeDamaged(const std::function<void(QDomElement &tables)> &change,
        const QString &tag = QStringLiteral("SceneTables"))
    {
        ASSERT_EQ(store("5", "Late"), "ok");
        QDomDocument document;
        ASSERT_TRUE(document.setContent(saved));
        QDomElement tables = document.documentElement().elementsByTagName(tag).item(0).toElement();
        ASSERT_FALSE(tables.isNull());
        change(tables);
        QFile file(projectFile(processId));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        const QByteArray bytes = document.toByteArray();
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    // Each preset as "number label".
    QStringList presets()
    {
        QStringList listed;
        const QJsonArray all
            = answer(page, R"(<cmd cmd="enum_presets"/>)").value("presets").toArray();
        for (const QJsonValue &preset : all)
            listed << preset.toObject().value("no").toString() + " "
                    + preset.toObject().value("label").toString();
        return listed;
    }

    QString currentPreset()
    {
        return answer(page, R"(<cmd cmd="get_cur_preset"/>)").value("no").toString();
    }

    QByteArray saved;
};

QDomElement sceneRow(QDomElement &tables, const QString &number, const QString &id,
    const QString &label = QStringLiteral("Bad"))
{
    QDomElement row = tables.ownerDocument().createElement("SceneTable");
    row.setAttribute("scnNo", number);
    row.setAttribute("scnID", id);
    row.setAttribute("scnLabel", label);
    return row;
}

// One scene row the model cannot use, put first, after the first good row
// or last.
struct rowDamage
{
    const char *name;
    std::function<QDomElement(QDomElement &tables)> row;
    // Where the row comes first and repeats the number or id of the row it
    // then precedes, that row is the one left out: the presets then. Empty
    // elsewhere.
    QStringList presetsWhenFirst;
};

// Whichever row is damaged, and wherever it stands, the other presets load
// and the editor hears "ng"; the project counts as modified, since a save
// would no longer write the file it came from. An undamaged file loads "ok".
TEST_F(SceneProjectProcess, aDamagedRowIsLeftOutWhereverItStandsWithOneAnswer)
{
    prepare(41765);
    ASSERT_FALSE(HasFatalFailure());
    const QStringList stored{"0 A", "1 B", "2 C"};
    const rowDamage damages[] = {
        {"number 999", [](QDomElement &tables) { return sceneRow(tables, "999", "{D}"); }, {}},
        {"number that is no number",
            [](QDomElement &tables) { return sceneRow(tables, "abc", "{D}"); }, {}},
        {"no number",
            [](QDomElement &tables) {
                QDomElement row = sceneRow(tables, "", "{D}");
                row.removeAttribute("scnNo");
                return row;
            },
            {}},
        {"id leaving the folder", [](QDomElement &tables) { return sceneRow(tables, "4", "../x"); },
            {}},
        {"repeated number", [](QDomElement &tables) { return sceneRow(tables, "0", "{D}"); },
            {"0 Bad", "1 B", "2 C"}},
        {"repeated id",
            [](QDomElement &tables) {
                return sceneRow(
                    tables, "4", tables.firstChildElement("SceneTable").attribute("scnID"));
            },
            {"1 B", "2 C", "4 Bad"}},
        {"label over the cap",
            [](QDomElement &tables) {
                return sceneRow(tables, "4", "{D}", QString(1024 * 1024 + 1, QLatin1Char('L')));
            },
            {}},
    };
    const char *const places[] = {"first", "middle", "last"};
    for (const rowDamage &damage : damages) {
        for (int place = 0; place < 3; ++place) {
            SCOPED_TRACE(std::string(damage.name) + ", " + places[place]);
            ASSERT_NO_FATAL_FAILURE(writeDamaged([&](QDomElement &tables) {
                const QDomElement row = damage.row(tables);
                const QDomElement good = tables.firstChildElement("SceneTable");
                if (place == 0)
                    tables.insertBefore(row, good);
                else if (place == 1)
                    tables.insertAfter(row, good);
                else
                    tables.appendChild(row);
            }));

            EXPECT_EQ(resultOf(QStringLiteral("load_project")), "ng") << stderrText();
            EXPECT_EQ(presets(),
                place == 0 && !damage.presetsWhenFirst.isEmpty() ? damage.presetsWhenFirst
                                                                 : stored);
            EXPECT_EQ(currentPreset(), "2");
            EXPECT_EQ(resultOf(QStringLiteral("get_project_modified")), "ok");
        }
    }

    ASSERT_NO_FATAL_FAILURE(writeDamaged([](QDomElement &) {}));
    EXPECT_EQ(resultOf(QStringLiteral("load_project")), "ok");
    EXPECT_EQ(presets(), stored);
    EXPECT_EQ(resultOf(QStringLiteral("get_project_modified")), "ng");
    EXPECT_TRUE(quietBehindMarker(page));
    closeAndWait();
}

// A current preset the table does not have, or one that is no number, is
// taken as none: the presets load all the same, and the editor hears "ng" as
// for a row left out.
TEST_F(SceneProjectProcess, aCurrentPresetOutsideTheTableLoadsThePresetsWithNoneCurrent)
{
    prepare(41766);
    ASSERT_FALSE(HasFatalFailure());
    for (const char *current : {"200", "abc"}) {
        SCOPED_TRACE(current);
        ASSERT_NO_FATAL_FAILURE(writeDamaged([current](QDomElement &tables) {
            tables.setAttribute("current", QString::fromLatin1(current));
        }));

        EXPECT_EQ(resultOf(QStringLiteral("load_project")), "ng") << stderrText();
        EXPECT_EQ(presets(), QStringList({"0 A", "1 B", "2 C"}));
        EXPECT_EQ(currentPreset(), "");
    }
    EXPECT_TRUE(quietBehindMarker(page));
    closeAndWait();
}

// One input/output unit of a project, as "mems" names it; the load's
// extension gives its editor folder.
struct unitEntry
{
    QString id;
    QString address; // no "ioDevAddr" when null
    bool unknownComponent = false; // from a folder of its own whose descriptor
                                   // names a component kind no database holds
};

// A project whose units the rebuilt memories could not all take.
struct unboundUnits
{
    const char *name;
    quint16 port;
    QList<unitEntry> units;
};

void PrintTo(const unboundUnits &row, std::ostream *os)
{
    *os << row.name;
}

const QString deviceLabel = QStringLiteral("EDITOR/0/1/DeviceLabel_0_0");
const QString unitOne = QStringLiteral("{AAAAAAAA-0000-0000-0000-000000000001}");
const QString unitTwo = QStringLiteral("{BBBBBBBB-0000-0000-0000-000000000002}");

class UnboundUnitsProcess : public SceneProjectProcess,
                            public ::testing::WithParamInterface<unboundUnits>
{
protected:
    void SetUp() override
    {
        SceneProjectProcess::SetUp();
        QFile sample(QStringLiteral(QAD_EDITOR_DIR "/RV3P.dev"));
        QFile crafted(ownFolder.filePath(QStringLiteral("RV3P.dev")));
        ASSERT_TRUE(sample.open(QIODevice::ReadOnly) && crafted.open(QIODevice::WriteOnly));
        const QByteArray bytes = sample.readAll().replace("\"RV3P Input\"", "\"RV3P Nothing\"");
        ASSERT_EQ(crafted.write(bytes), bytes.size());
    }

    // The units of the row added to the "mems" element of the project.
    static void addUnits(QDomElement &mems)
    {
        for (const unitEntry &unit : GetParam().units) {
            QDomElement ioDev = mems.ownerDocument().createElement(QStringLiteral("ioDev"));
            ioDev.setAttribute(QStringLiteral("ioDevDevice"), unit.id);
            ioDev.setAttribute(QStringLiteral("ioDevModel"), QStringLiteral("RV3P"));
            if (!unit.address.isNull())
                ioDev.setAttribute(QStringLiteral("ioDevAddr"), unit.address);
            mems.appendChild(ioDev);
        }
    }

    // The load request naming each unit's editor folder.
    editorsim::HostMessage loadNamingTheUnits() const
    {
        QStringList pieces;
        for (const unitEntry &unit : GetParam().units) {
            const QString folder
                = unit.unknownComponent ? ownFolder.path() : QStringLiteral(QAD_EDITOR_DIR);
            pieces << editorsim::writeKeyValueText({{QStringLiteral("id"), unit.id},
                {QStringLiteral("native"),
                    editorsim::writeKeyValueText({{QStringLiteral("extFileDir"), folder}})}});
        }
        editorsim::HostMessage load = command(QStringLiteral("load_project"));
        load.insert(QStringLiteral("extension"), pieces.join(QLatin1Char(';')));
        return load;
    }

    QString loadResult(const editorsim::HostMessage &load)
    {
        return askEditor(load, QStringLiteral("load_project_reply"))
            .value(QStringLiteral("result"));
    }

    QString label()
    {
        return askEditor(
            {{"command", "get_prm"}, {"id", deviceLabel}}, QStringLiteral("get_prm_reply"))
            .value(QStringLiteral("string"));
    }

    QString setLabel(const QString &text)
    {
        return askEditor(
            {{"command", "set_prm"}, {"id", deviceLabel}, {"setPrmType", "1"}, {"value", text}},
            QStringLiteral("set_prm_reply"))
            .value(QStringLiteral("result"));
    }

    QTemporaryDir ownFolder;
};

// A unit on an internal memory or on one the amplifier lacks, two units on its
// one external memory, or a unit whose component no database holds: once the
// memories were emptied, the load could not bind it. The project is refused,
// and the presets, the current one and the values stay those before the load,
// also in what the next save writes.
TEST_P(UnboundUnitsProcess, isRefusedAndTheModelBeforeItStays)
{
    prepare(GetParam().port);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(setLabel(QStringLiteral("Live")), "ok") << stderrText();
    ASSERT_NO_FATAL_FAILURE(writeDamaged(&UnboundUnitsProcess::addUnits, QStringLiteral("mems")));
    const QStringList live{"0 A", "1 B", "2 C", "5 Late"};

    EXPECT_EQ(loadResult(loadNamingTheUnits()), "ng") << stderrText();
    EXPECT_EQ(presets(), live);
    EXPECT_EQ(currentPreset(), "5");
    EXPECT_EQ(label(), "Live");

    // The save writes that model whole: it loads again as it was.
    ASSERT_EQ(resultOf(QStringLiteral("save_project")), "ok");
    EXPECT_EQ(loadResult(command(QStringLiteral("load_project"))), "ok") << stderrText();
    EXPECT_EQ(presets(), live);
    EXPECT_EQ(currentPreset(), "5");
    EXPECT_EQ(label(), "Live");
    EXPECT_TRUE(quietBehindMarker(page));
    closeAndWait();
}

INSTANTIATE_TEST_SUITE_P(Rows, UnboundUnitsProcess,
    ::testing::Values(unboundUnits{"an internal memory", 41770, {{unitOne, "0"}}},
        unboundUnits{"a memory the amplifier lacks", 41771, {{unitOne, "7"}}},
        unboundUnits{
            "two units on its one external memory", 41772, {{unitOne, "512"}, {unitTwo, "512"}}},
        unboundUnits{"a second unit with no memory left", 41773,
            {{unitOne, QString()}, {unitTwo, QString()}}},
        unboundUnits{"a component no database holds", 41774, {{unitOne, "512", true}}}));

} // namespace
