// Receivers of the hub's notifications call back into the hub on the thread
// that delivers to them: a page handler answers a parameter change by writing
// another parameter, which the hub reports to every receiver again while the
// first delivery is still running.

#include "marshaller.h"
#include "recordingReceiver.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// The ratio of compressor channel `x` of memory 0 (10 to 200).
QVariantMap ratio(int x, int val)
{
    return {{"mem", "0"}, {"cpt", 20013}, {"elm", 0}, {"xPos", x}, {"yPos", 0}, {"prmNo", 1},
        {"index", 0}, {"val", val}};
}

// The first time it is told of a parameter change, it runs its reaction.
class reactingReceiver : public recordingReceiver
{
public:
    void notify(const QString &name, const QList<QVariantMap> &list) override
    {
        recordingReceiver::notify(name, list);
        if (name == QLatin1String("cmd_Prm") && reaction) {
            const std::function<void()> once = std::move(reaction);
            reaction = nullptr;
            once();
        }
    }

    std::function<void()> reaction;
};

// The channels (xPos) of the parameter changes a receiver was told of, in
// order, and the value each carried.
QList<QPair<int, int>> changes(const recordingReceiver &receiver)
{
    QList<QPair<int, int>> found;
    for (qsizetype i = 0; i < receiver.names.size(); ++i) {
        if (receiver.names[i] != QLatin1String("cmd_Prm"))
            continue;
        for (const QVariantMap &map : receiver.lists[i])
            found.append({map.value("xPos").toInt(), map.value("val").toInt()});
    }
    return found;
}

class ReceiverReentrance : public testing::Test
{
protected:
    QTemporaryDir temp;
    std::unique_ptr<marshaller> hub;

    // The hub with its real modules and no host link.
    void SetUp() override
    {
        ASSERT_TRUE(temp.isValid());
        bool success = true;
        hub = std::make_unique<marshaller>(
            QMap<QString, QString>{{"devUID", "A"}, {"devModel", "QAD2470"},
                {"native", "extFileDir=" QAD_EDITOR_DIR}, {"wkFolder", temp.filePath("work")}},
            &success);
        ASSERT_TRUE(success);
    }
    void TearDown() override { hub.reset(); }

    bool write(const QVariantMap &request)
    {
        QVariantMap map = request;
        return hub->set("cmd_Prm", map);
    }
};

TEST_F(ReceiverReentrance, aReceiverThatWritesAParameterGetsTheNestedNotification)
{
    reactingReceiver page;
    recordingReceiver later;
    bool nestedWritten = false;
    page.reaction = [&] { nestedWritten = write(ratio(3, 70)); };
    ASSERT_TRUE(hub->addModule("type_TCP", &page));
    ASSERT_TRUE(hub->addModule("type_TCP", &later));

    ASSERT_TRUE(write(ratio(2, 90)));
    EXPECT_TRUE(nestedWritten);
    // The nested change reaches every receiver before the outer delivery
    // goes on to the receivers after the one that wrote.
    const QList<QPair<int, int>> outerFirst{{2, 90}, {3, 70}};
    const QList<QPair<int, int>> nestedFirst{{3, 70}, {2, 90}};
    EXPECT_EQ(changes(page), outerFirst);
    EXPECT_EQ(changes(later), nestedFirst);
}

TEST_F(ReceiverReentrance, aReceiverThatRemovesAnotherFromInsideItsNotifyIsObeyedAtOnce)
{
    reactingReceiver page;
    recordingReceiver closing;
    page.reaction = [&] {
        EXPECT_TRUE(hub->removeModule("type_TCP", &closing));
        EXPECT_TRUE(write(ratio(3, 70)));
    };
    ASSERT_TRUE(hub->addModule("type_TCP", &page));
    ASSERT_TRUE(hub->addModule("type_TCP", &closing));

    ASSERT_TRUE(write(ratio(2, 90)));
    EXPECT_EQ(changes(page), (QList<QPair<int, int>>{{2, 90}, {3, 70}}));
    EXPECT_TRUE(closing.names.isEmpty()) << closing.names.join(' ').toStdString();
}

} // namespace
