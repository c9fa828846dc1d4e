#include "exchanges/requestBlock.h"
#include "session/cmndSequencer.h"
#include "session/rcvMessageContainer.h"
#include "session/receivedIds.h"
#include "sessionTestSupport.h"

#include <gtest/gtest.h>

namespace {

// The base alone, to reach its checks and reports.
class bareSequencer : public cmndSequencer
{
public:
    using cmndSequencer::cmndSequencer;
    bool start(int, int, cmndContainer *) override { return false; }
    bool onReceive(int, int, rcvMessageContainer *) override { return false; }
};

} // namespace

TEST(ReceivedIds, RepliesAndNotificationsAreToldApartByTheirTables)
{
    EXPECT_EQ(receivedIds::replyId(0x00, 1), 2);
    EXPECT_EQ(receivedIds::replyId(0x00, 5), 5);
    EXPECT_EQ(receivedIds::replyId(0x02, 5), 25);
    EXPECT_EQ(receivedIds::replyId(0xE0, 18), 35);
    EXPECT_EQ(receivedIds::replyId(0xFF, 2), 20);
    EXPECT_EQ(receivedIds::replyId(0x00, 8), receivedIds::kNone);
    EXPECT_EQ(receivedIds::replyId(0xF1, 1), receivedIds::kNone);
    EXPECT_EQ(receivedIds::notificationId(0xF1, 99), 47);
    EXPECT_EQ(receivedIds::notificationId(0x01, 32), 46);
    EXPECT_EQ(receivedIds::notificationId(0x02, 0), receivedIds::kNone);
    EXPECT_EQ(receivedIds::notificationId(0x00, 1), receivedIds::kNone);
}

TEST(CmndSequencer, CheckParamsFindsTimeOutsShortAndEmptyReplies)
{
    struct Case
    {
        const char *name;
        quint8 timedOut;
        int parameters;
        bool emptySecond;
        int expected;
        bool checkTimeout;
        quint32 error; // 0: the check passes
    };
    const Case cases[] = {
        {"enough", 0, 3, false, 3, true, 0},
        {"more than needed", 0, 4, false, 2, true, 0},
        {"time-out checked", 1, 1, false, 1, true, 0x80000401},
        {"time-out unchecked, count enough", 1, 1, false, 1, false, 0},
        {"time-out unchecked, too few", 1, 1, false, 6, false, 0x80000402},
        {"too few", 0, 1, false, 2, true, 0x80000402},
        {"empty parameter", 0, 2, true, 2, true, 0x80000403},
        {"empty parameter beyond the need", 0, 2, true, 1, true, 0},
    };
    bareSequencer sequencer(nullptr, nullptr, QString());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        rcvMessageContainer message;
        message.timedOut = c.timedOut;
        for (int i = 0; i < c.parameters; ++i) {
            auto *parameter = new ParameterData;
            if (!(c.emptySecond && i == 1))
                parameter->setU32(quint32(i));
            message.parameters.append(parameter);
        }
        quint32 error = 7;
        EXPECT_EQ(
            sequencer.checkParams(&message, c.expected, &error, c.checkTimeout), c.error == 0);
        EXPECT_EQ(error, c.error == 0 ? 7u : c.error);
    }
}

TEST(CmndSequencer, ReportsCopyTheRequestAndAddUnsignedCodes)
{
    RecordingNotify notify;
    bareSequencer sequencer(&notify, nullptr, QStringLiteral("cmd_DevMode"));
    const QVariantMap request{{"devExecMode", 1}, {"comMngSeq_Key", "{k}"}};
    EXPECT_TRUE(sequencer.reportResult(0x80000000, request, 0x8000000F));
    EXPECT_TRUE(sequencer.reportList(QStringLiteral("ntf_X"), QVariantMap()));
    ASSERT_EQ(notify.count(), 2);
    const RecordingNotify::Report report = notify.at(0);
    EXPECT_EQ(report.name, "cmd_DevMode");
    ASSERT_EQ(report.list.size(), 1);
    const QVariantMap &map = report.list[0];
    EXPECT_EQ(map.value("devExecMode"), 1);
    EXPECT_EQ(map.value("comMngSeq_Key"), "{k}");
    EXPECT_EQ(map.value("result").typeId(), QMetaType::UInt);
    EXPECT_EQ(map.value("result").toUInt(), 0x80000000u);
    EXPECT_EQ(map.value("devErrCode").toUInt(), 0x8000000Fu);
    EXPECT_EQ(notify.at(1).name, "ntf_X");
    EXPECT_TRUE(notify.at(1).list.isEmpty());
}
