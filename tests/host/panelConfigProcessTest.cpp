// The wall-panel configuration as the running process keeps it in the
// project file: written by "save_project", taken back by "load_project", and
// a panel model that is no plain file name refused with the whole project.

#include "hostLinkProcessFixture.h"

#include <QFile>
#include <QXmlStreamReader>

using namespace editorsim;

namespace {

struct savedConfiguration
{
    bool present = false; // a "pnlCfg" element in the device element
    QStringList panels; // each "pnl" of it as "name=value ..." in name order
};

// Each entry (by default "pnlLib") of the saved library list as "libID name".
QStringList librariesIn(const QByteArray &frame, QLatin1String entry = QLatin1String("pnlLib"))
{
    QStringList libraries;
    QXmlStreamReader reader(frame);
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == entry) {
            libraries << reader.attributes().value(QLatin1String("libID")).toString() + " "
                    + reader.attributes().value(QLatin1String("name")).toString();
        }
    }
    return libraries;
}

savedConfiguration configurationIn(const QByteArray &frame)
{
    savedConfiguration saved;
    QXmlStreamReader reader(frame);
    bool inside = false;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == QLatin1String("pnlCfg"))
            saved.present = inside = true;
        else if (reader.isEndElement() && reader.name() == QLatin1String("pnlCfg"))
            inside = false;
        else if (inside && reader.isStartElement() && reader.name() == QLatin1String("pnl")) {
            QStringList attributes;
            for (const QXmlStreamAttribute &attribute : reader.attributes())
                attributes << attribute.name().toString() + "=" + attribute.value().toString();
            attributes.sort();
            saved.panels << attributes.join(' ');
        }
    }
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    return saved;
}

class PanelConfigProcess : public HostLinkProcess
{
protected:
    QByteArray frame() const
    {
        QFile file(projectFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    bool writeFrame(const QByteArray &bytes) const
    {
        QFile file(projectFile());
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
            && file.write(bytes) == bytes.size();
    }

    // The saved frame with its configuration's panels replaced by `panels`.
    QByteArray withPanels(const QByteArray &panels) const
    {
        QByteArray bytes = frame();
        const qsizetype start = bytes.indexOf("<pnlCfg");
        const qsizetype end = bytes.indexOf("</pnlCfg>", start);
        const qsizetype close = end < 0 ? -1 : end + qsizetype(strlen("</pnlCfg>"));
        EXPECT_GE(start, 0) << bytes.constData();
        const qsizetype length
            = close > start ? close - start : bytes.indexOf('>', start) + 1 - start;
        return bytes.replace(start, length, "<pnlCfg><pnls>" + panels + "</pnls></pnlCfg>");
    }
};

TEST_F(PanelConfigProcess, TheConfigurationTravelsWithTheProject)
{
    start(41560);
    ASSERT_EQ(resultOf(QStringLiteral("save_project")), "ok");
    const savedConfiguration empty = configurationIn(frame());
    EXPECT_TRUE(empty.present);
    EXPECT_TRUE(empty.panels.isEmpty());

    ASSERT_TRUE(writeFrame(
        withPanels("<pnl pnlNo=\"0\" devModel=\"PNL-2S1V\" name=\"Lobby\" pnlAdd=\"\"/>")));
    ASSERT_EQ(resultOf(QStringLiteral("load_project")), "ok");
    ASSERT_EQ(resultOf(QStringLiteral("save_project")), "ok");
    const QStringList lobby{"devModel=PNL-2S1V name=Lobby pnlNo=0"};
    EXPECT_EQ(configurationIn(frame()).panels, lobby);

    ASSERT_TRUE(writeFrame(withPanels("<pnl pnlNo=\"0\" devModel=\"../QAD2470\" name=\"Amp\"/>")));
    EXPECT_EQ(resultOf(QStringLiteral("load_project")), "ng");
    ASSERT_EQ(resultOf(QStringLiteral("save_project")), "ok");
    EXPECT_EQ(configurationIn(frame()).panels, lobby);
    closeAndWait();
}

// The default library exists from the start without counting as an edit; a
// loaded project's libraries replace it and have no files until the device's
// data arrives.
TEST_F(PanelConfigProcess, TheLibraryListTravelsWithTheProject)
{
    start(41561);
    const QString slot0 = work.filePath(
        QStringLiteral("work/QAD-T1/pnl/{5F9F6143-8253-4BB1-9087-7D4C02B77E17}.xml"));
    EXPECT_TRUE(QFile::exists(slot0));
    EXPECT_EQ(resultOf(QStringLiteral("get_project_modified")), "ng");
    ASSERT_EQ(resultOf(QStringLiteral("save_project")), "ok");
    EXPECT_EQ(
        librariesIn(frame()), QStringList({"{5F9F6143-8253-4BB1-9087-7D4C02B77E17} Untitled"}));

    QByteArray bytes = frame();
    const qsizetype start = bytes.indexOf("<pnlLibs");
    const qsizetype end = bytes.indexOf("</pnlLibs>", start);
    ASSERT_TRUE(start >= 0 && end > start) << bytes.constData();
    bytes.replace(start, end + qsizetype(strlen("</pnlLibs>")) - start,
        "<pnlLibs><pnlLib libID=\"{F7C4B510-C061-4232-B0DD-D02410B9C25A}\" name=\"x\"/>"
        "<pnlLib libID=\"{8EDC5600-3976-4EEC-A929-EB5AF799C809}\" name=\"y\"/></pnlLibs>");
    ASSERT_TRUE(writeFrame(bytes));
    ASSERT_EQ(resultOf(QStringLiteral("load_project")), "ok");
    EXPECT_FALSE(QFile::exists(slot0));
    ASSERT_EQ(resultOf(QStringLiteral("save_project")), "ok");
    EXPECT_EQ(librariesIn(frame()),
        QStringList({"{8EDC5600-3976-4EEC-A929-EB5AF799C809} y",
            "{F7C4B510-C061-4232-B0DD-D02410B9C25A} x"}));
    closeAndWait();
}

// The smartphone panels' list works the same way: the default library's file
// is there from the start, and a loaded list replaces it.
TEST_F(PanelConfigProcess, TheSmartphoneLibraryListTravelsWithTheProject)
{
    start(41562);
    const QString slot0 = work.filePath(
        QStringLiteral("work/QAD-T1/scp/{5ACBB824-EC6C-4453-A2D9-CCA6F5212865}.xml"));
    const QLatin1String entry("scpLib");
    EXPECT_TRUE(QFile::exists(slot0));
    ASSERT_EQ(resultOf(QStringLiteral("save_project")), "ok");
    EXPECT_EQ(librariesIn(frame(), entry),
        QStringList({"{5ACBB824-EC6C-4453-A2D9-CCA6F5212865} Untitled"}));

    QByteArray bytes = frame();
    const qsizetype start = bytes.indexOf("<scpLibs");
    const qsizetype end = bytes.indexOf("</scpLibs>", start);
    ASSERT_TRUE(start >= 0 && end > start) << bytes.constData();
    bytes.replace(start, end + qsizetype(strlen("</scpLibs>")) - start,
        "<scpLibs><scpLib libID=\"{19723E20-AB46-4C28-8CC5-DEB29ADDDB33}\" name=\"a\"/>"
        "<scpLib libID=\"{5646C7F4-C50D-42A8-9077-879016CC9B97}\" name=\"b\"/></scpLibs>");
    ASSERT_TRUE(writeFrame(bytes));
    ASSERT_EQ(resultOf(QStringLiteral("load_project")), "ok");
    EXPECT_FALSE(QFile::exists(slot0));
    ASSERT_EQ(resultOf(QStringLiteral("save_project")), "ok");
    EXPECT_EQ(librariesIn(frame(), entry),
        QStringList({"{19723E20-AB46-4C28-8CC5-DEB29ADDDB33} a",
            "{5646C7F4-C50D-42A8-9077-879016CC9B97} b"}));
    closeAndWait();
}

} // namespace
