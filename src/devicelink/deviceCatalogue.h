#pragma once

#include "requestCodes.h"
#include "session/linkCodes.h"

#include <QString>
#include <QtGlobal>

#include <memory>
#include <vector>

class IModuleNotify;
class cmndSequencer;
class deviceInterface;

// Everything the device link knows of its commands and messages, one table
// per direction. Outgoing: a command name with the IData operation that sends
// it, its request type, the device message its exchange sends and the
// exchange class that carries it out. Incoming:
// a device message's (category, command), its received id and, for a
// notification, the handler class. A command or notification listed without
// a class is known but not served: the front end refuses the command, the
// worker drops the message.
namespace deviceCatalogue {

using exchangeMaker
    = std::unique_ptr<cmndSequencer> (*)(IModuleNotify *, deviceInterface *, const QString &);
using handlerMaker = std::unique_ptr<cmndSequencer> (*)(IModuleNotify *);

struct outgoing
{
    requestKind kind;
    const char *name; // null: a request type no command produces
    requestType type;
    deviceMessage message;
    exchangeMaker make; // null: refused
};

struct incoming
{
    bool reply;
    quint16 category;
    int command; // anyCommand: every command of the category
    receivedId id;
    handlerMaker make; // notifications only; null: dropped
};

constexpr int anyCommand = -1;

const std::vector<outgoing> &outgoingTable();
const std::vector<incoming> &incomingTable();

// The row of a command; null when no row names it for that operation.
const outgoing *findCommand(requestKind kind, const QString &name);
// A row of a request type; null when no row has it.
const outgoing *findType(requestType type);
// The exchange of a request type; null when it has none.
std::unique_ptr<cmndSequencer> createExchange(
    requestType type, IModuleNotify *notify, deviceInterface *device, const QString &name);

// receivedId::none for a message the system does not take.
receivedId replyId(quint16 category, quint16 command);
receivedId notificationId(quint16 category, quint16 command);
// The handler of a notification; null when it has none.
std::unique_ptr<cmndSequencer> createNotification(receivedId id, IModuleNotify *notify);

} // namespace deviceCatalogue
