/*
 * Unit tests of cmndSequencer's shared helpers, run through bareSequencer, whose exchange hooks do
 * nothing. One test feeds checkParams a table of synthetic replies and checks both its verdict and
 * the error it writes. The other checks that reportResult and reportList pass a copy of the
 * request, plus unsigned codes, to a RecordingNotify.
 */
#include "exchanges/requestBlock.h"
#include "session/cmndSequencer.h"
#include "session/rcvMessageContainer.h"
#include "sessionTestSupport.h"

#include <gtest/gtest.h>

namespace {

// The base alone, to reach its checks and reports.
class bareSequencer : public cmndSequencer
{
public:
    using cmndSequencer::cmndSequencer;
    // Both hooks are stubs returning false, so only the helpers of the base class take part.
    bool start(int, requestType, cmndContainer *) override { return false; }
    bool onReceive(int, receivedId, rcvMessageContainer *) override { return false; }
};

} // namespace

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
        devErrCode error; // none: the check passes
    };
    // For "time-out unchecked, too few", one parameter against six needed gives tooFewParams even
    // with the time-out ignored. For "empty parameter beyond the need", the empty second parameter
    // passes because only one is required.
    const Case cases[] = {
        {"enough", 0, 3, false, 3, true, devErrCode::none},
        {"more than needed", 0, 4, false, 2, true, devErrCode::none},
        {"time-out checked", 1, 1, false, 1, true, devErrCode::replyTimeout},
        {"time-out unchecked, count enough", 1, 1, false, 1, false, devErrCode::none},
        {"time-out unchecked, too few", 1, 1, false, 6, false, devErrCode::tooFewParams},
        {"too few", 0, 1, false, 2, true, devErrCode::tooFewParams},
        {"empty parameter", 0, 2, true, 2, true, devErrCode::emptyParam},
        {"empty parameter beyond the need", 0, 2, true, 1, true, devErrCode::none},
    };
    // No notifier is given, since checkParams reports nothing here.
    bareSequencer sequencer(nullptr, nullptr, QString());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        rcvMessageContainer message;
        message.timedOut = c.timedOut;
        for (int i = 0; i < c.parameters; ++i) {
            auto *parameter = new ParameterData;
            // The second parameter is left without a value, which is what makes it the empty one.
            if (!(c.emptySecond && i == 1))
                parameter->setU32(quint32(i));
            message.parameters.append(parameter);
        }
        // This sentinel must survive a passing check, which shows that checkParams writes the
        // error only when it fails.
        quint32 error = 7;
        const bool passes = c.error == devErrCode::none;
        EXPECT_EQ(sequencer.checkParams(&message, c.expected, &error, c.checkTimeout), passes);
        EXPECT_EQ(error, passes ? 7u : code(c.error));
    }
}

TEST(CmndSequencer, ReportsCopyTheRequestAndAddUnsignedCodes)
{
    RecordingNotify notify;
    bareSequencer sequencer(&notify, nullptr, QStringLiteral("cmd_DevMode"));
    const QVariantMap request{{"devExecMode", 1}, {"comMngSeq_Key", "{k}"}};
    // reportResult takes a resultCode plus a raw device error code and returns true once it has
    // reported.
    EXPECT_TRUE(
        sequencer.reportResult(resultCode::failed, request, code(devErrCode::otherPcOnline)));
    // An empty map yields an empty list, as the second report's check shows.
    EXPECT_TRUE(sequencer.reportList(QStringLiteral("ntf_X"), QVariantMap()));
    ASSERT_EQ(notify.count(), 2);
    const RecordingNotify::Report report = notify.at(0);
    EXPECT_EQ(report.name, "cmd_DevMode");
    ASSERT_EQ(report.list.size(), 1);
    const QVariantMap &map = report.list[0];
    EXPECT_EQ(map.value("devExecMode"), 1);
    EXPECT_EQ(map.value("comMngSeq_Key"), "{k}");
    EXPECT_EQ(map.value("result").typeId(), QMetaType::UInt);
    // The exact unsigned values the report must carry for the failed result and the otherPcOnline
    // code.
    EXPECT_EQ(map.value("result").toUInt(), 0x80000000u);
    EXPECT_EQ(map.value("devErrCode").toUInt(), 0x8000000Fu);
    EXPECT_EQ(notify.at(1).name, "ntf_X");
    EXPECT_TRUE(notify.at(1).list.isEmpty());
}
