#include "device.h"
#include "memoryChildFactory.h"
#include "vCptMems.h"

#include <QDomDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString editorDir = QStringLiteral(QAD_EDITOR_DIR);
const QString unitUID = QStringLiteral("{AAAAAAAA-2222-3333-4444-555555555555}");

// The hub as the device root and the engine see it.
class observerHub : public QObject, public IObserver
{
    Q_OBJECT
    Q_INTERFACES(IObserver)
public:
    void notify(const QString &name, const QList<QVariantMap> &) override { names.append(name); }
    QStringList names;
};

// The device root with its own children: the memory collection on the engine.
class MemsProject : public testing::Test
{
protected:
    QTemporaryDir temp;
    vCptMems virtualMemory;
    observerHub hub;
    device root{{{"devUID", "DEV"}, {"devModel", "QAD2470"}, {"wkFolder", temp.path()},
                    {"extFileFolder", editorDir}},
        memoryChildFactory(virtualMemory), &hub};

    static QVariantMap ratio()
    {
        return {{"mem", "0"}, {"cpt", 20013}, {"elm", 0}, {"xPos", 3}, {"yPos", 0}, {"prmNo", 1},
            {"index", 0}};
    }
    static QVariantMap unitGain()
    {
        return {{"mem", "512"}, {"cpt", 1}, {"elm", 0}, {"xPos", 2}, {"yPos", 0}, {"prmNo", 0},
            {"index", 0}};
    }
    bool write(QVariantMap address, int val)
    {
        address.insert("val", val);
        return root.set("cmd_Prm", address);
    }
    int value(QVariantMap address)
    {
        address.insert("flags", 16);
        return root.get("cmd_Prm", address) ? address.value("val").toInt() : -99999;
    }
    QString hostOfUnit()
    {
        QVariantMap info{{"ioDevDevice", unitUID}};
        return root.get("cmd_IODev", info) ? info.value("mem").toString() : QString();
    }
};

} // namespace

TEST_F(MemsProject, aSavedProjectBringsBackTheValuesAndTheUnits)
{
    ASSERT_TRUE(root.isBuilt());
    QVariantMap attach{
        {"ioDevDevice", unitUID}, {"ioDevModel", "RV3P"}, {"extFileFolder", editorDir}};
    ASSERT_TRUE(root.add("cmd_IODev", attach));
    EXPECT_TRUE(hub.names.contains("ntf_AddIOCh"));
    ASSERT_EQ(hostOfUnit(), "512");
    ASSERT_TRUE(write(ratio(), 900));
    ASSERT_TRUE(write(unitGain(), 1200));

    QDomDocument document;
    QDomElement top = document.createElement("marshaller");
    document.appendChild(top);
    ASSERT_TRUE(root.saveProject("cmd_SaveProject", top));
    const QDomElement ioDev
        = top.firstChildElement("device").firstChildElement("mems").firstChildElement("ioDev");
    ASSERT_FALSE(ioDev.isNull());
    EXPECT_EQ(ioDev.attribute("ioDevDevice"), unitUID);
    EXPECT_EQ(ioDev.attribute("ioDevModel"), "RV3P");
    EXPECT_EQ(ioDev.attribute("ioDevAddr"), "512");

    ASSERT_TRUE(write(ratio(), 1500));
    ASSERT_TRUE(write(unitGain(), 0));
    hub.names.clear();
    const QVariantMap request{{"ioDevs",
        QVariantList{QVariantMap{{"ioDevDevice", unitUID}, {"extFileFolder", editorDir}}}}};
    ASSERT_TRUE(root.loadProject("cmd_LoadProject", request, document.documentElement()));

    EXPECT_EQ(value(ratio()), 900);
    EXPECT_EQ(hostOfUnit(), "512");
    EXPECT_EQ(value(unitGain()), 1200);
    EXPECT_TRUE(hub.names.contains("ntf_AddIOMem"));

    // Loaded again, the project finds the same state once more.
    ASSERT_TRUE(root.loadProject("cmd_LoadProject", request, document.documentElement()));
    EXPECT_EQ(hostOfUnit(), "512");
    EXPECT_EQ(value(unitGain()), 1200);
}

#include "memsProjectTest.moc"
