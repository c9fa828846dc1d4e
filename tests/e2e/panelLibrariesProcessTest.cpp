// Wall-panel and smartphone-panel libraries in the real process offline: the
// page client edits them on "area" and "iphone", the editor simulator saves
// and loads the project, and every library keeps its contents throughout.

#include "pagesOnlineFixture.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QJsonArray>

#include <functional>

namespace {

const QString mute
    = QStringLiteral(R"(<s target="%1" model="QAD2470" type="Output Ch ON" prm="0" prm2="" )"
                     R"(selector="0"/>)")
          .arg(processId);
// The dimmers of the two wall libraries, as a page writes them.
const QString untitledDimmer
    = QStringLiteral(R"(led="2" inactive="0" inactive_led="1" inactive_time="5sec" lock="0")");
const QString eveningDimmer
    = QStringLiteral(R"(led="6" inactive="1" inactive_led="1" inactive_time="90sec" lock="1")");

class PanelLibrariesProcess : public PagesOnline
{
protected:
    pageclient::pageConnection iphone;

    void TearDown() override
    {
        iphone.close();
        PagesOnline::TearDown();
    }

    // The process with the pages open, panel 0 a PNL-2S1V, the default wall
    // library (slot 0) and "Evening" (slot 3) each with a dimmer of its own
    // and a switch, and the smartphone library "Lobby" (slot 2) with a page.
    void prepare(quint16 linkPort)
    {
        startProcess(linkPort);
        openPage("area");
        openPage(iphone, "iphone");
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_EQ(configure("PNL-2S1V"), "ok") << stderrText();
        ASSERT_EQ(answer(page, R"(<cmd cmd="add_pnl_lib" no="3" guid="x" label="Evening"/>)")
                      .value("result"),
            "ok");
        ASSERT_EQ(setLib(0, untitledDimmer, mute), "ok") << stderrText();
        ASSERT_EQ(setLib(3, eveningDimmer, mute), "ok");
        ASSERT_EQ(answer(iphone, R"(<cmd cmd="add_iphone_lib" no="2" guid="x" label="Lobby"/>)")
                      .value("result"),
            "ok");
        ASSERT_EQ(answer(iphone,
                      QStringLiteral(R"(<cmd cmd="set_iphone_lib" no="2" guid="%1">)"
                                     R"(<p template="template2" label="Main">%2</p></cmd>)")
                          .arg(processId, mute))
                      .value("result"),
            "ok")
            << stderrText();
    }

    QString configure(const QString &model, const QString &label = QStringLiteral("Entrance"))
    {
        return answer(page,
            QStringLiteral(R"(<cmd cmd="set_pnl_config"><pnl id="0" model="%1" label="%2"/></cmd>)")
                .arg(model, label))
            .value("result")
            .toString();
    }

    QString setLib(int slot, const QString &dimmer, const QString &switches)
    {
        return answer(page,
            QStringLiteral(R"(<cmd cmd="set_pnl_lib" no="%1" id="0" guid="%2" %3>%4</cmd>)")
                .arg(QString::number(slot), processId, dimmer, switches))
            .value("result")
            .toString();
    }

    // A wall library's panel 0 as "led/lock/inactive_time/first switch".
    QString wallLibrary(int slot)
    {
        const QJsonObject got = answer(page,
            QStringLiteral(R"(<cmd cmd="get_pnl_lib" no="%1" id="0" guid="%2"/>)")
                .arg(QString::number(slot), processId));
        if (got.value("result").toString() != QLatin1String("ok"))
            return QStringLiteral("ng");
        return QStringList({got.value("led").toString(), got.value("lock").toString(),
                               got.value("inactive_time").toString(),
                               got.value("s").toArray().at(0).toObject().value("type").toString()})
            .join('/');
    }

    // The smartphone library's first page as "label/first switch".
    QString smartphoneLibrary(int slot)
    {
        const QJsonObject got = answer(iphone,
            QStringLiteral(R"(<cmd cmd="get_iphone_lib" no="%1" guid="%2"/>)")
                .arg(QString::number(slot), processId));
        if (got.value("result").toString() != QLatin1String("ok"))
            return QStringLiteral("ng");
        const QJsonObject first = got.value("p").toArray().at(0).toObject();
        return first.value("label").toString() + "/"
            + first.value("s").toArray().at(0).toObject().value("type").toString();
    }

    QStringList filesIn(const QString &folder) const
    {
        return QDir(work.filePath(QStringLiteral("work/%1/%2").arg(processId, folder)))
            .entryList(QDir::Files);
    }
};

// Save and load, three rounds, keep every library file and its contents; a
// model change keeps each library's own dimmer, and a model the editor folder
// has no descriptor for is refused.
TEST_F(PanelLibrariesProcess, librariesKeepTheirContentsThroughLoadsAndAModelChange)
{
    prepare(41730);
    ASSERT_FALSE(HasFatalFailure());
    const QString evening = QStringLiteral("6/1/90sec/Output Ch ON");
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(resultOf(QStringLiteral("save_project")), "ok");
        ASSERT_EQ(resultOf(QStringLiteral("load_project")), "ok") << stderrText();
        EXPECT_EQ(wallLibrary(0), "2/0/5sec/Output Ch ON");
        EXPECT_EQ(wallLibrary(3), evening);
        EXPECT_EQ(smartphoneLibrary(2), "Main/Output Ch ON");
    }
    ASSERT_EQ(resultOf(QStringLiteral("save_project")), "ok");
    EXPECT_EQ(filesIn("pnl").size(), 2);
    EXPECT_EQ(filesIn("scp").size(), 2);

    ASSERT_EQ(configure("PNL-4S"), "ok");
    const QString untitled = wallLibrary(0);
    EXPECT_TRUE(untitled.startsWith("2/0/5sec/")) << untitled.toStdString();
    EXPECT_FALSE(untitled.endsWith("Output Ch ON"));
    EXPECT_TRUE(wallLibrary(3).startsWith("6/1/90sec/"));
    ASSERT_EQ(setLib(3, eveningDimmer, mute), "ok");

    EXPECT_EQ(configure("PNL-9X"), "ng");
    EXPECT_EQ(configure("PNL-4S", "Renamed"), "ok");
    EXPECT_EQ(wallLibrary(3), evening);
    ASSERT_EQ(resultOf(QStringLiteral("save_project")), "ok");
    ASSERT_EQ(resultOf(QStringLiteral("load_project")), "ok");
    EXPECT_EQ(wallLibrary(0), untitled);
    EXPECT_EQ(wallLibrary(3), evening);
    EXPECT_TRUE(quietBehindMarker(page));
    closeAndWait();
}

// Once panel 0 is removed, no wall library holds settings for it: whichever
// library was written last, a read of either answers "ng" with the default
// dimmer and no items rather than the other library's settings, and the
// panel configured again starts from the defaults in both.
TEST_F(PanelLibrariesProcess, aRemovedPanelReadsAsInNoLibrary)
{
    prepare(41733);
    ASSERT_FALSE(HasFatalFailure());
    const QString recall = QStringLiteral(
        R"(<s target="" model="" type="Preset Recall" prm="2" prm2="" selector="0"/>)");
    const std::pair<int, int> orders[] = {{0, 3}, {3, 0}};
    for (const auto &[first, last] : orders) {
        SCOPED_TRACE(last);
        ASSERT_EQ(configure("PNL-2S1V"), "ok");
        const auto write = [&](int slot) {
            return slot == 0 ? setLib(0, untitledDimmer, recall) : setLib(3, eveningDimmer, mute);
        };
        ASSERT_EQ(write(first), "ok");
        ASSERT_EQ(write(last), "ok");
        ASSERT_EQ(wallLibrary(0), "2/0/5sec/Preset Recall");
        ASSERT_EQ(wallLibrary(3), "6/1/90sec/Output Ch ON");
        ASSERT_EQ(write(last), "ok");

        ASSERT_EQ(configure(QString()), "ok") << stderrText();
        for (const int slot : {0, 3}) {
            SCOPED_TRACE(slot);
            const QJsonObject got = answer(page,
                QStringLiteral(R"(<cmd cmd="get_pnl_lib" no="%1" id="0" guid="%2"/>)")
                    .arg(QString::number(slot), processId));
            const QStringList shown{got.value("result").toString(), got.value("led").toString(),
                got.value("lock").toString(), got.value("inactive_time").toString(),
                QString::number(got.value("s").toArray().size())};
            EXPECT_EQ(shown.join('/').toStdString(), "ng/3/0/5sec/0");
        }
    }
    ASSERT_EQ(configure("PNL-2S1V"), "ok");
    EXPECT_EQ(wallLibrary(0), "3/0/5sec/No Assign");
    EXPECT_EQ(wallLibrary(3), "3/0/5sec/No Assign");
    EXPECT_TRUE(quietBehindMarker(page));
    closeAndWait();
}

// A wall library item naming this device under another model the editor
// folder has a page descriptor for is refused like any item that does not
// resolve, and every library of both kinds reads as before.
TEST_F(PanelLibrariesProcess, anItemOfAnotherModelIsRefusedAndTheLibrariesReadAsBefore)
{
    prepare(41734);
    ASSERT_FALSE(HasFatalFailure());
    const QString before = wallLibrary(0) + "|" + wallLibrary(3) + "|" + smartphoneLibrary(2);
    ASSERT_EQ(before, "2/0/5sec/Output Ch ON|6/1/90sec/Output Ch ON|Main/Output Ch ON");
    QString other = mute;
    other.replace(QStringLiteral("QAD2470"), QStringLiteral("RV3P"));

    EXPECT_EQ(setLib(3, eveningDimmer, other), "ng");
    EXPECT_EQ(wallLibrary(0) + "|" + wallLibrary(3) + "|" + smartphoneLibrary(2), before);
    closeAndWait();
}

// One kind of damage to the saved project, what the load answers, panel 0
// as the configuration shows it afterwards ("model/label"), and whether the
// project's library list was taken.
struct projectDamage
{
    const char *name;
    std::function<void(QDomElement &device)> apply;
    const char *result;
    QString panel;
    bool listTaken;
};

void PrintTo(const projectDamage &row, std::ostream *out)
{
    *out << row.name;
}

QDomElement appendEntry(QDomElement parent, const QString &tag, const QVariantMap &attributes)
{
    QDomElement entry = parent.ownerDocument().createElement(tag);
    for (auto it = attributes.cbegin(); it != attributes.cend(); ++it)
        entry.setAttribute(it.key(), it.value().toString());
    return parent.appendChild(entry).toElement();
}

QDomElement panels(QDomElement &device)
{
    return device.firstChildElement("pnlCfg").firstChildElement("pnls");
}

QDomElement libraries(QDomElement &device)
{
    return device.firstChildElement("pnlLibs");
}

class DamagedProjectProcess : public PanelLibrariesProcess,
                              public testing::WithParamInterface<projectDamage>
{
protected:
    QByteArray readProject() const
    {
        QFile file(projectFile(processId));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    bool writeProject(const QByteArray &bytes) const
    {
        QFile file(projectFile(processId));
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
            && file.write(bytes) == bytes.size();
    }

    QString panelZero()
    {
        const QJsonObject config = answer(page, R"(<cmd cmd="get_pnl_config"/>)");
        for (const QJsonValue &panel : config.value("pnls").toArray()) {
            if (panel.toObject().value("id").toString() == QLatin1String("0"))
                return panel.toObject().value("model").toString() + "/"
                    + panel.toObject().value("label").toString();
        }
        return QString();
    }

    QStringList wallLabels()
    {
        const QJsonArray labels
            = answer(page, R"(<cmd cmd="enum_pnl_libs" guid="x"/>)").value("libs").toArray();
        return {labels.at(0).toString(), labels.at(3).toString()};
    }
};

// A library entry the model cannot use is skipped wherever it stands, the
// others load as saved, and the load answers "ng" for it; the whole project
// is refused where a panel entry names no panel of the device. Either way
// every library keeps its contents. A library renamed after the save shows
// whether the project's list was taken.
TEST_P(DamagedProjectProcess, onlyTheDamagedEntryIsLost)
{
    prepare(41731);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(resultOf(QStringLiteral("save_project")), "ok");
    const QByteArray saved = readProject();
    ASSERT_EQ(answer(page, R"(<cmd cmd="rename_pnl_lib" no="3" guid="x" label="Night"/>)")
                  .value("result"),
        "ok");
    QDomDocument document;
    ASSERT_TRUE(document.setContent(saved));
    QDomElement device = document.documentElement().elementsByTagName("device").item(0).toElement();
    ASSERT_FALSE(panels(device).isNull());
    GetParam().apply(device);
    ASSERT_TRUE(writeProject(document.toByteArray()));

    EXPECT_EQ(resultOf(QStringLiteral("load_project")), GetParam().result) << stderrText();
    EXPECT_EQ(panelZero(), GetParam().panel);
    EXPECT_EQ(wallLabels(), QStringList({"Untitled", GetParam().listTaken ? "Evening" : "Night"}));
    EXPECT_EQ(wallLibrary(0), "2/0/5sec/Output Ch ON");
    EXPECT_EQ(wallLibrary(3), "6/1/90sec/Output Ch ON");
    EXPECT_EQ(smartphoneLibrary(2), "Main/Output Ch ON");
    closeAndWait();
}

const QString entrance = QStringLiteral("PNL-2S1V/Entrance");

// The switches each wall library file holds, as its "pnlAssign" codes.
QStringList switchCodes(const QString &path)
{
    QFile file(path);
    QDomDocument document;
    if (!file.open(QIODevice::ReadOnly) || !document.setContent(file.readAll()))
        return {QStringLiteral("unreadable")};
    QStringList codes;
    const QDomNodeList prms = document.elementsByTagName(QStringLiteral("pnlPrm"));
    for (int i = 0; i < prms.size(); ++i) {
        const QString code = prms.item(i).toElement().attribute(QStringLiteral("pnlAssign"));
        if (code != QLatin1String("0"))
            codes << code;
    }
    return codes;
}

// A panel model the editor folder has no descriptor for would give the
// panel no switches, and the next save would write every library without
// them: the project is refused, and the libraries keep their switches
// through the save that follows.
TEST_F(DamagedProjectProcess, aPanelModelWithoutDescriptorIsRefusedAndTheSwitchesStay)
{
    prepare(41732);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(resultOf(QStringLiteral("save_project")), "ok");
    const QString folder = work.filePath(QStringLiteral("work/%1/pnl/").arg(processId));
    QStringList saved;
    for (const QString &name : filesIn("pnl"))
        saved << switchCodes(folder + name).join(',');
    ASSERT_EQ(saved, QStringList({"1", "1"}));

    QDomDocument document;
    ASSERT_TRUE(document.setContent(readProject()));
    QDomElement device = document.documentElement().elementsByTagName("device").item(0).toElement();
    panels(device).firstChildElement("pnl").setAttribute("devModel", "PNL-9X");
    ASSERT_TRUE(writeProject(document.toByteArray()));

    EXPECT_EQ(resultOf(QStringLiteral("load_project")), "ng");
    EXPECT_EQ(panelZero(), entrance);
    EXPECT_EQ(setLib(3, eveningDimmer, mute), "ok");
    ASSERT_EQ(resultOf(QStringLiteral("save_project")), "ok");
    QStringList after;
    for (const QString &name : filesIn("pnl"))
        after << switchCodes(folder + name).join(',');
    EXPECT_EQ(after, saved);
    EXPECT_EQ(wallLibrary(0), "2/0/5sec/Output Ch ON");
    EXPECT_EQ(wallLibrary(3), "6/1/90sec/Output Ch ON");
    closeAndWait();
}

INSTANTIATE_TEST_SUITE_P(damages, DamagedProjectProcess,
    testing::Values(projectDamage{"panelNumberBeyondThePanels",
                        [](QDomElement &device) {
                            panels(device).firstChildElement("pnl").setAttribute("pnlNo", "99");
                        },
                        "ng", entrance, false},
        projectDamage{"negativePanelNumber",
            [](QDomElement &device) {
                panels(device).firstChildElement("pnl").setAttribute("pnlNo", "-1");
            },
            "ng", entrance, false},
        projectDamage{"libraryIdLeavingTheFolder",
            [](QDomElement &device) {
                QDomElement list = libraries(device);
                list.insertBefore(
                    appendEntry(list, "pnlLib", {{"libID", "../../x"}, {"name", "Bad"}}),
                    list.firstChild());
            },
            "ng", entrance, true},
        projectDamage{"libraryIdOfNoSlot",
            [](QDomElement &device) {
                QDomElement list = libraries(device);
                list.insertBefore(appendEntry(list, "pnlLib", {{"libID", "X"}, {"name", "Bad"}}),
                    list.firstChild());
            },
            "ng", entrance, true},
        projectDamage{"lastLibraryUnusable",
            [](QDomElement &device) {
                appendEntry(libraries(device), "pnlLib", {{"libID", "a:b"}, {"name", "Bad"}});
            },
            "ng", entrance, true},
        projectDamage{"hugePanelName",
            [](QDomElement &device) {
                panels(device).firstChildElement("pnl").setAttribute(
                    "name", QString(1024 * 1024, QLatin1Char('n')));
            },
            "ok", "PNL-2S1V/" + QString(31, QLatin1Char('n')), true}),
    [](const testing::TestParamInfo<projectDamage> &info) { return std::string(info.param.name); });

} // namespace
