/*
 * Checks the device catalogue's tables: outgoing rows that tie a command name and kind to a
 * request type, a message category and command, and an exchange maker; and incoming rows that map
 * a category and command to a receivedId. Whole-table walks check that lookups by name, type and
 * message agree with each row, that no key is used twice and that replies and notifications stay
 * apart, while sample cases pin down individual lookups.
 */
#include "deviceCatalogue.h"
#include "session/cmndSequencer.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QPair>
#include <QSet>

namespace {

using deviceCatalogue::incoming;
using deviceCatalogue::outgoing;

// Label for SCOPED_TRACE; a row without a name is shown with a placeholder.
QString describe(const outgoing &row)
{
    return QStringLiteral("%1 kind %2 type %3")
        .arg(QLatin1String(row.name ? row.name : "(no name)"))
        .arg(code(row.kind))
        .arg(int(row.type));
}

} // namespace

// A command reaches its exchange through its own row: a row the index cannot
// find, or two rows of one request type with different classes, would send a
// request to the wrong exchange or refuse it.
TEST(DeviceCatalogue, EveryCommandReachesItsExchangeOrIsListedAsNotBuiltYet)
{
    // The first maker seen for a type is kept; every later row of that type must carry the same
    // one.
    QHash<int, deviceCatalogue::exchangeMaker> makerOfType;
    QSet<QPair<int, QString>> seen;
    for (const outgoing &row : deviceCatalogue::outgoingTable()) {
        SCOPED_TRACE(describe(row).toStdString());
        EXPECT_NE(row.type, requestType::none);
        if (makerOfType.contains(int(row.type))) {
            EXPECT_EQ(makerOfType.value(int(row.type)), row.make) << "one type, two classes";
        }
        makerOfType.insert(int(row.type), row.make);

        // A row without a maker must give no exchange; a made exchange must take the name it was
        // given.
        const std::unique_ptr<cmndSequencer> exchange
            = deviceCatalogue::createExchange(row.type, nullptr, nullptr, QStringLiteral("x"));
        EXPECT_EQ(exchange != nullptr, row.make != nullptr);
        if (exchange) {
            EXPECT_EQ(exchange->name(), QStringLiteral("x"));
        }

        // Unnamed rows are reached only by type, so the name checks below are skipped for them.
        if (!row.name)
            continue;
        const QPair<int, QString> key{code(row.kind), QLatin1String(row.name)};
        EXPECT_FALSE(seen.contains(key)) << "named twice for one operation";
        seen.insert(key);
        // Pointer equality: the lookup must return this very row of the table, not an equal copy.
        EXPECT_EQ(deviceCatalogue::findCommand(row.kind, QLatin1String(row.name)), &row);
    }
    // An unknown name, and a known name under a kind it is not listed for, both find nothing.
    EXPECT_EQ(
        deviceCatalogue::findCommand(requestKind::set, QStringLiteral("cmd_Unknown")), nullptr);
    EXPECT_EQ(deviceCatalogue::findCommand(requestKind::add, QStringLiteral("cmd_Prm")), nullptr);
}

TEST(DeviceCatalogue, RepliesAndNotificationsKeepTheirOwnNumberRanges)
{
    QSet<QPair<bool, quint32>> messages;
    QSet<int> ids;
    for (const incoming &row : deviceCatalogue::incomingTable()) {
        SCOPED_TRACE(int(row.id));
        // The id alone must tell a reply from a notification, so the two kinds keep separate id
        // ranges.
        EXPECT_EQ(isReply(row.id), row.reply);
        EXPECT_FALSE(row.reply && row.make) << "replies go to the running exchange";
        EXPECT_FALSE(ids.contains(int(row.id)));
        ids.insert(int(row.id));
        // Category in the high 16 bits, command in the low: category 0x02, command 5 gives
        // 0x00020005. The reply flag stays outside the number, so one pair may appear once as a
        // reply and once as a notification.
        const QPair<bool, quint32> key{
            row.reply, (quint32(row.category) << 16) | quint16(row.command)};
        EXPECT_FALSE(messages.contains(key));
        messages.insert(key);
    }
}

TEST(DeviceCatalogue, MessagesAreToldApartByCategoryAndCommand)
{
    struct Case
    {
        bool reply;
        quint16 category;
        quint16 command;
        receivedId expected;
    };
    // The same pair can differ by direction: (0x00, 1) is the log-on reply but no notification.
    const Case cases[] = {
        {true, 0x00, 1, receivedId::logOn},
        {true, 0x00, 5, receivedId::fileSync},
        {true, 0x02, 5, receivedId::fileList},
        {true, 0xE0, 18, receivedId::delAlertLog},
        {true, 0xFF, 2, receivedId::replyFFCmd2},
        {true, 0x00, 8, receivedId::none},
        {true, 0xF1, 1, receivedId::none}, // only command 0 of general strings is a reply
        {false, 0xF1, 99, receivedId::notifyGeneralStr}, // any command is a notification
        {false, 0x01, 32, receivedId::notifyCptRecall},
        {false, 0x02, 0, receivedId::none},
        {false, 0x00, 1, receivedId::none},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.category << "/" << c.command);
        const receivedId id = c.reply ? deviceCatalogue::replyId(c.category, c.command)
                                      : deviceCatalogue::notificationId(c.category, c.command);
        EXPECT_EQ(int(id), int(c.expected));
    }
    // Numbers the device and the exchanges agree on.
    EXPECT_EQ(int(receivedId::prm), 34);
    EXPECT_EQ(int(receivedId::notifyPrm), 44);
    EXPECT_TRUE(deviceCatalogue::createNotification(receivedId::notifyPrm, nullptr));
    // Not every notification id has a maker: this one yields nothing.
    EXPECT_FALSE(deviceCatalogue::createNotification(receivedId::notifyF0Cmd2, nullptr));
}

// Every message a row sends is one whose reply the device link takes, and the
// rows of one request type agree on it.
TEST(DeviceCatalogue, EveryOutgoingMessageHasAReplyAndOneMessagePerRequestType)
{
    QHash<int, QPair<quint16, quint16>> byType;
    for (const outgoing &row : deviceCatalogue::outgoingTable()) {
        SCOPED_TRACE(describe(row).toStdString());
        const QPair<quint16, quint16> message{row.message.category, row.message.command};
        const auto seen = byType.constFind(int(row.type));
        // The first row of a type sets its message; every later row of that type must match it.
        if (seen != byType.cend())
            EXPECT_EQ(seen.value(), message);
        byType.insert(int(row.type), message);
        if (row.type == requestType::socketInitialize)
            continue; // opens and closes the link, sends nothing on it
        EXPECT_NE(
            deviceCatalogue::replyId(row.message.category, row.message.command), receivedId::none);
        // With the check above this makes findType's row agree with every row of the type.
        EXPECT_EQ(deviceCatalogue::findType(row.type)->message.category, row.message.category);
        EXPECT_EQ(deviceCatalogue::findType(row.type)->message.command, row.message.command);
    }
}
