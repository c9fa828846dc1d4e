// The editor's parameter requests: reads and writes of view items by name,
// the components whose changes and meters it receives, and the meter period.

#include "hostWrapper.h"

#include "Abstractor.h"
#include "mapGetters.h"

namespace {

const QString idKey = QStringLiteral("id");
const QString flagsKey = QStringLiteral("flags");
const QString meterInfo = QStringLiteral("cmd_MeterInfo");

// The editor's device identifier in front of the item is dropped without
// being compared: replies carry ours. Empty when "id" holds no "/".
QString itemIdOf(const QString &id)
{
    const int slash = id.indexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : id.mid(slash + 1);
}

} // namespace

bool hostWrapper::sendEcho(hostMessage message, const QString &command, bool ok)
{
    message.insert(QStringLiteral("command"), command);
    message.insert(QStringLiteral("result"), ok ? QStringLiteral("ok") : QStringLiteral("ng"));
    return sendHostMessage(message);
}

bool hostWrapper::getParameter(hostMessage message)
{
    const auto id = message.constFind(idKey);
    if (id == message.cend())
        return false;
    QStringList ids;
    QList<attributeMap> values;
    if (m_abstractor && m_abstractor->getPrm(ids, values, itemIdOf(id.value()))) {
        for (int i = 0; i < ids.size(); ++i) {
            hostMessage reply
                = itemMessage(QStringLiteral("get_prm_reply"), ids.at(i), values.at(i));
            reply.insert(QStringLiteral("result"), QStringLiteral("ok"));
            if (!sendHostMessage(reply))
                return false;
        }
        return true;
    }
    message.insert(QStringLiteral("value"), QString());
    return sendEcho(message, QStringLiteral("get_prm_reply"), false);
}

bool hostWrapper::makeParameterWrites(QList<QVariantMap> &writes, const hostMessage &message)
{
    return m_abstractor && m_abstractor->setPrm(writes, itemIdOf(message.value(idKey)), message);
}

// Only a changed bit is stored: a write without "flags" and without the
// acknowledgement stays without them.
bool hostWrapper::writeParameter(QVariantMap write, bool acknowledged)
{
    quint32 flags = 0;
    getMapUInt(flags, write, "flags");
    const quint32 wanted
        = acknowledged ? flags | prmFlags::acknowledged : flags & ~prmFlags::acknowledged;
    if (wanted != flags)
        write.insert(flagsKey, wanted);
    return set(QStringLiteral("cmd_Prm"), write);
}

// Every write is issued whatever the hub answered to the ones before, and a
// refused one answers "ng": the editor must not take a value the device may
// not hold for written.
bool hostWrapper::setParameter(hostMessage message)
{
    if (!message.contains(idKey))
        return false;
    QList<QVariantMap> writes;
    bool ok = makeParameterWrites(writes, message);
    for (const QVariantMap &write : std::as_const(writes))
        ok = writeParameter(write, true) && ok;
    return sendEcho(message, QStringLiteral("set_prm_reply"), ok);
}

bool hostWrapper::setParameterNoReply(hostMessage message)
{
    if (!message.contains(idKey))
        return false;
    QList<QVariantMap> writes;
    if (!makeParameterWrites(writes, message))
        return false;
    for (const QVariantMap &write : std::as_const(writes)) {
        if (!writeParameter(write, false))
            return false;
    }
    return true;
}

// A count the Abstractor took is kept when the hub refuses: the reply says
// "ng" and the editor decides what follows.
bool hostWrapper::changeRegistration(
    hostMessage message, bool (Abstractor::*count)(const QVariantMap &), bool regist)
{
    const auto id = message.constFind(idKey);
    if (id == message.cend())
        return false;
    QVariantMap memCpt;
    bool ok = Abstractor::parseMemCpt(memCpt, itemIdOf(id.value()));
    ok = ok && m_abstractor && (m_abstractor->*count)(memCpt);
    ok = ok && (regist ? add(meterInfo, memCpt) : remove(meterInfo, memCpt));
    return sendEcho(message,
        regist ? QStringLiteral("regist_prm_reply") : QStringLiteral("unregist_prm_reply"), ok);
}

bool hostWrapper::registParameter(hostMessage message)
{
    return changeRegistration(message, &Abstractor::registComponent, true);
}

bool hostWrapper::unregistParameter(hostMessage message)
{
    return changeRegistration(message, &Abstractor::unregistComponent, false);
}

bool hostWrapper::setMeterInterval(hostMessage message)
{
    const auto value = message.constFind(QStringLiteral("value"));
    if (value == message.cend())
        return false;
    QVariantMap cycle{{QStringLiteral("meterCycle"), value.value()}};
    return set(meterInfo, cycle);
}
