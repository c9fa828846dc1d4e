// The smartphone-panel pages against the real process: the editor simulator
// starts it, the page client opens "iphone" on the port the editor's way
// answers.

#include "pagesOnlineFixture.h"

#include <QJsonArray>

// A library added to slot 2 is answered on the model's report; a page with
// an output's on switch written to it comes back, and the list shows it.
TEST_F(PagesOnline, aSmartphoneLibraryIsAddedWrittenReadBackAndListed)
{
    startProcess(41593);
    openPage("iphone");
    ASSERT_FALSE(HasFatalFailure());

    const QJsonObject added = exchange(
        R"(<cmd cmd="add_iphone_lib" no="2" guid="x" label="Lobby"/>)", "add_iphone_lib_reply")
                                  .value(0);
    EXPECT_EQ(added.value("no").toString(), "2");
    EXPECT_EQ(added.value("label").toString(), "Lobby");
    EXPECT_EQ(added.value("guid").toString(), processId);
    EXPECT_EQ(added.value("result").toString(), "ok") << stderrText();

    const QJsonObject set = exchange(
        QStringLiteral(R"(<cmd cmd="set_iphone_lib" no="2" guid="%1">)"
                       R"(<p template="template2" label="Main">)"
                       R"(<s target="%1" model="QAD2470" type="Output Ch ON" prm="0" prm2="" )"
                       R"(label="Out 1"/></p></cmd>)")
            .arg(processId),
        "set_iphone_lib_reply")
                                .value(0);
    EXPECT_EQ(set.value("result").toString(), "ok") << stderrText();

    const QJsonObject got
        = exchange(QStringLiteral(R"(<cmd cmd="get_iphone_lib" no="2" guid="%1"/>)").arg(processId),
            "get_iphone_lib_reply")
              .value(0);
    EXPECT_EQ(got.value("result").toString(), "ok") << stderrText();
    const QJsonObject first = got.value("p").toArray().at(0).toObject();
    EXPECT_EQ(first.value("template").toString(), "template2");
    EXPECT_EQ(first.value("label").toString(), "Main");
    const QJsonObject outputOn = first.value("s").toArray().at(0).toObject();
    EXPECT_EQ(outputOn.value("type").toString(), "Output Ch ON");
    EXPECT_EQ(outputOn.value("prm").toString(), "0");
    EXPECT_EQ(outputOn.value("target").toString(), processId);
    EXPECT_EQ(outputOn.value("label").toString(), "Out 1");

    const QJsonObject listed
        = exchange(R"(<cmd cmd="enum_iphone_libs" guid="x"/>)", "enum_iphone_libs_reply").value(0);
    EXPECT_EQ(listed.value("libs").toArray().at(2).toString(), "Lobby");
    EXPECT_TRUE(quietBehindMarker(page));
}
