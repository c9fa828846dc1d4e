// The editor's sample tables read through the real hub and parameter memory
// engine: every view item resolves to a parameter and back to itself, and the
// view-only twins to the item they stand beside.

#include "Abstractor.h"
#include "abstractorOnHub.h"
#include "recordingHub.h"

#include <QSet>

#include <gtest/gtest.h>

namespace {

// The folder the build names in QAD_EDITOR_DIR serves both as the table folder load reads and as
// the unit's external-file folder.
const QString editorDir = QStringLiteral(QAD_EDITOR_DIR);

class SampleLookup : public hubTest
{
protected:
    // Set in the constructor so the flag is in place before SetUp calls build(1).
    SampleLookup() { modules.realChildren = true; }
    Abstractor abstractor;

    void SetUp() override
    {
        build(1);
        // Connected before the unit is added and before load, so load's reads are answered from
        // this hub.
        answerFromHub(abstractor, *hub);
        // The unit at address 512 is attached before load so its components can be among the names
        // load gathers; the SampleTables tests show 512/1 unnamed when load runs without the unit.
        QVariantMap unit{{"ioDevVenue", "Hall"},
            {"ioDevDevice", "{AAAAAAAA-2222-3333-4444-555555555555}"}, {"ioDevModel", "RV3P"},
            {"ioDevAddr", "512"}, {"extFileFolder", editorDir}};
        ASSERT_TRUE(hub->add("cmd_IODev", unit));
        ASSERT_TRUE(abstractor.load("QAD2470", editorDir));
        // An empty set table would mean no sample table was read, and every loop below would pass
        // without checking anything.
        ASSERT_FALSE(abstractor.setTable().isEmpty());
    }

    // Every "mem/cpt" key whose component name equals name, in the table's key order; empty when
    // no component has that name.
    QStringList keysNamed(const QString &name) const
    {
        QStringList keys;
        for (auto it = abstractor.componentNames().cbegin();
             it != abstractor.componentNames().cend(); ++it)
            if (it.value() == name)
                keys << it.key();
        return keys;
    }
    // Whether the engine holds a parameter at the item's address in the component.
    bool engineHolds(const QVariantMap &item)
    {
        QVariantMap request;
        // The request is rebuilt from the item on each call; a failed get is what the first test
        // takes as the item lying outside this component.
        Abstractor::makePrmRequest(request, item, 16);
        return hub->get("cmd_Prm", request);
    }
    // Every component of the graph families, registered so that their
    // graphs exist.
    void registerGraphFamilies()
    {
        // The ASSERT on parsing returns from this helper at the first bad key; a failed
        // registration is only an EXPECT, so the remaining keys still register.
        for (const char *family :
            {"PEQ", "PreInputSection", "SpeakerProcessor", "Compressor", "Gate", "Ducking"}) {
            for (const QString &key : keysNamed(family)) {
                QVariantMap memCpt;
                ASSERT_TRUE(Abstractor::parseMemCpt(memCpt, key));
                EXPECT_TRUE(abstractor.registComponent(memCpt)) << key.toStdString();
            }
        }
    }
    // Item names of the get-table entries keyed with a trailing "/viewOnly", the marker the
    // expansion adds for view-only rows.
    QSet<QString> viewOnlyItems() const
    {
        QSet<QString> names;
        for (auto it = abstractor.getTable().cbegin(); it != abstractor.getTable().cend(); ++it)
            if (it.key().endsWith(QLatin1String("/viewOnly")))
                names.insert(it.value().value(GetItemName));
        return names;
    }
};

TEST_F(SampleLookup, everyItemResolvesToAnEngineParameterAndBack)
{
    registerGraphFamilies();
    const QSet<QString> viewOnly = viewOnlyItems();
    // Without any view-only twin the twin branch would never run, so at least one is required.
    ASSERT_FALSE(viewOnly.isEmpty());
    int plainRead = 0;
    int graphsRead = 0;
    int twinsRead = 0;
    for (auto it = abstractor.setTable().cbegin(); it != abstractor.setTable().cend(); ++it) {
        const QString &name = it.key();
        const int abstType = it.value().value(SetAbstType).toInt();
        // Types from 100 up are composite; for example 105 is composite, a graph item and derived,
        // 103 and 112 are derived but no graph item, and 120 would be composite yet not derived.
        const bool composite = abstType >= 100;
        // Bandwidth and delay sub-time items are read through the parameters
        // they derive from, the graph items from their graphs.
        const bool graphItem = (abstType >= 101 && abstType <= 111 && abstType != 103);
        const bool derived = abstType == 103 || abstType == 112 || graphItem;
        bool resolved = false;
        // A name can belong to several components; each is tried, and one holding the address is
        // enough for resolved.
        for (const QString &key : keysNamed(it.value().value(SetCptName))) {
            const QString id = key + '/' + name;
            SCOPED_TRACE(id.toStdString());
            QVariantMap item;
            ASSERT_TRUE(abstractor.viewItemToPrm(item, id, false));
            if (!engineHolds(item))
                continue; // a narrower component of the same name
            resolved = true;
            QStringList ids;
            QList<attributeMap> values;
            if (viewOnly.contains(name) || composite) {
                // Its address is the plain item's, whose reply a change of it gives.
                EXPECT_EQ(abstractor.getPrm(ids, values, id), derived);
                ASSERT_EQ(ids.isEmpty(), !derived);
                if (graphItem) {
                    // A graph item replies under its own id.
                    EXPECT_EQ(ids, QStringList{id});
                    ++graphsRead;
                }
                ids.clear();
                values.clear();
                QVariantMap prm;
                // The full parameter read from the engine is fed back as a change; exactly one id
                // must come out, and its section 2, the item name after "mem/cpt", must be a plain
                // item rather than a twin.
                Abstractor::makePrmRequest(prm, item, 511);
                ASSERT_TRUE(hub->get("cmd_Prm", prm));
                ASSERT_TRUE(abstractor.prmChanged(ids, values, prm, false, false));
                ASSERT_EQ(ids.size(), 1);
                EXPECT_NE(ids.first(), id);
                EXPECT_FALSE(viewOnly.contains(ids.first().section('/', 2)));
                QVariantMap base;
                ASSERT_TRUE(abstractor.viewItemToPrm(base, ids.first(), false));
                // Twin and base must name the same element, positions, parameter number, index and
                // type.
                for (const char *address : {"elm", "xPos", "yPos", "prmNo", "index", "type"})
                    EXPECT_EQ(base.value(address), item.value(address)) << address;
                ++twinsRead;
            } else {
                // A plain item replies with one attribute map whose "value" is a number from 0 to
                // 1 and which carries a "string".
                ASSERT_TRUE(abstractor.getPrm(ids, values, id));
                EXPECT_EQ(ids, QStringList{id});
                ASSERT_EQ(values.size(), 1);
                const attributeMap &reply = values.first();
                bool number = false;
                const double position = reply.value("value").toDouble(&number);
                EXPECT_TRUE(number && position >= 0.0 && position <= 1.0)
                    << reply.value("value").toStdString();
                EXPECT_TRUE(reply.contains("string"));
                ++plainRead;
            }
        }
        // Each set-table item must resolve in at least one component of its name.
        EXPECT_TRUE(resolved) << name.toStdString();
    }
    // Each of the three paths must have run at least once, so that none of the checks above passes
    // for lack of cases.
    EXPECT_GT(plainRead, 0);
    EXPECT_GT(twinsRead, 0);
    EXPECT_GT(graphsRead, 0);
}

// Every plain item's change runs its related functions against the graphs
// of its registered component; a value moved to an end of its range redraws
// them.
TEST_F(SampleLookup, everyGraphChangeRunsItsRelatedFunctions)
{
    registerGraphFamilies();
    int redrawn = 0;
    for (auto it = abstractor.setTable().cbegin(); it != abstractor.setTable().cend(); ++it) {
        // Only plain items, types below 100, are changed here.
        if (it.value().value(SetAbstType).toInt() >= 100)
            continue;
        for (const QString &key : keysNamed(it.value().value(SetCptName))) {
            const QString id = key + '/' + it.key();
            SCOPED_TRACE(id.toStdString());
            QVariantMap item;
            ASSERT_TRUE(abstractor.viewItemToPrm(item, id, false));
            QVariantMap prm;
            Abstractor::makePrmRequest(prm, item, 511);
            // A component of the same name that lacks the address is skipped.
            if (!hub->get("cmd_Prm", prm))
                continue;
            QStringList ids;
            QList<attributeMap> values;
            // The set row's columns from component name to type, joined by "/", form the item's
            // get-table key; the related-function text there decides whether graphs take part.
            if (abstractor.getTable()
                    .value(QStringList{it.value().value(SetCptName), it.value().value(SetElmNo),
                        it.value().value(SetElmX), it.value().value(SetElmY),
                        it.value().value(SetPrmNo), it.value().value(SetPrmIdx),
                        it.value().value(SetPrmType)}
                               .join('/'))
                    .value(GetRelateFunc)
                    .contains("Graph")) {
                // The first change reports the current value; ids is cleared so that only the
                // second change's ids are counted.
                EXPECT_TRUE(abstractor.prmChanged(ids, values, prm, true, true));
                ids.clear();
                // An exact comparison: a value on its minimum moves to the maximum and any other
                // value to the minimum, so the value changes unless min equals max.
                const bool atMin = prm.value("val").toDouble() == prm.value("min").toDouble();
                prm.insert("val", prm.value(atMin ? "max" : "min"));
                EXPECT_TRUE(abstractor.prmChanged(ids, values, prm, true, true));
                // More than one id means the change reported more than the item itself.
                if (ids.size() > 1)
                    ++redrawn;
            }
        }
    }
    EXPECT_GT(redrawn, 0);
}

// A text write of a frequency goes through the engine's own limits and flags
// and lands on the frequency curve.
TEST_F(SampleLookup, frequencyTextIsStoredOnTheCurve)
{
    const QStringList keys = keysNamed("PEQ");
    ASSERT_FALSE(keys.isEmpty());
    // The first PEQ component found, with the item at x 0 and y 0 of its frequency row.
    const QString id = keys.first() + "/PEQ_Freq_0_0";
    QList<QVariantMap> writes;
    // The text "2k" yields exactly one write, whose type must be 10.
    ASSERT_TRUE(abstractor.setPrm(writes, id, {{"setPrmType", "1"}, {"value", "2k"}}));
    ASSERT_EQ(writes.size(), 1);
    QVariantMap write = writes.first();
    EXPECT_EQ(write.value("type").toInt(), 10);
    ASSERT_TRUE(hub->set("cmd_Prm", write));

    QVariantMap readBack;
    // The read-back request takes its address from the write.
    Abstractor::makePrmRequest(readBack, writes.first(), 16);
    ASSERT_TRUE(hub->get("cmd_Prm", readBack));
    // The engine keeps its own value for the typed 2k; the expectation is that stored value
    // printed to six significant digits.
    EXPECT_EQ(QString::number(readBack.value("val").toDouble(), 'g', 6), "1995.26");
}

} // namespace
