#pragma once

#include <QtGlobal>

// The received ids by which replies and notifications are told apart and
// routed: replies 1 to 35, notifications 37 to 47. 0 when the (category,
// command) pair is not one the system takes; such a message is dropped.
namespace receivedIds {

constexpr int kNone = 0;
constexpr int kLastReplyId = 36;

int replyId(quint16 category, quint16 command);
int notificationId(quint16 category, quint16 command);

} // namespace receivedIds
