#pragma once

#include <QString>

#include <memory>

class IModuleNotify;
class cmndSequencer;
class deviceInterface;

// The two factory tables of the TCP worker: request type to exchange class,
// received notification id to handler class. A type or id without a class
// yields none (the worker refuses the request or drops the message).
namespace sequencerFactory {

std::unique_ptr<cmndSequencer> createExchange(
    int requestType, IModuleNotify *notify, deviceInterface *device, const QString &name);
std::unique_ptr<cmndSequencer> createNotification(int receivedId, IModuleNotify *notify);

} // namespace sequencerFactory
