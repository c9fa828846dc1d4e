/*
 * Runs a timing sequence directly on the base sequencer. `start` sends the first write, and each
 * answer received in state 1 sends the next one until 100 have been sent and answered. The model's
 * value is then written back without acknowledgement and the elapsed seconds are reported.
 * `m_state` is 1 while writes are outstanding and 0 once the sequence has ended, either way.
 */
#include "comseq_debugPrmTimeCheck.h"

#include "comManager.h"
#include "mapGetters.h"
#include "parameterCodes.h"

namespace {

// `m_count` counts writes sent, so an answer arriving while it is 100 is the last one.
constexpr int writes = 100;

const QString prmCommand = QStringLiteral("cmd_Prm");
const QString flagsKey = QStringLiteral("flags");

// The value 0 or 1 as a parameter of the type number holds it.
bool typedValue(quint32 type, int value, QVariant &out)
{
    // A type not listed fails, and the sequence then ends before anything is sent.
    switch (prmType(type)) {
    case prmType::int8:
    case prmType::int16:
    case prmType::int32:
    case prmType::class2Int8:
    case prmType::class2Int16:
    case prmType::class2Int32:
        // For example, a float32 parameter on write 3 gets 1.0f, and a text parameter gets "1".
        out = QVariant::fromValue(qint32(value));
        return true;
    case prmType::uint8:
    case prmType::uint16:
    case prmType::uint32:
        out = QVariant::fromValue(quint32(value));
        return true;
    case prmType::float32:
        out = QVariant::fromValue(float(value));
        return true;
    case prmType::text:
        out = QString::number(value);
        return true;
    case prmType::float64:
        out = QVariant::fromValue(double(value));
        return true;
    default:
        return false;
    }
}

quint32 flagsOf(const QVariantMap &map)
{
    quint32 flags = 0;
    // A map without "flags" gives 0.
    getMapUInt(flags, map, "flags");
    return flags;
}

} // namespace

comseq_debugPrmTimeCheck::comseq_debugPrmTimeCheck(comManager *manager)
    : comSequencer(manager)
{ }

int comseq_debugPrmTimeCheck::start(const comContainer &request)
{
    m_commandName = request.name;
    m_params = request.map;
    m_count = 0;
    // Started before the first write is sent, so the time covers everything up to the last answer.
    m_clock.start();
    if (sendWrite())
        m_state = 1;
    else
        fail();
    return m_state;
}

int comseq_debugPrmTimeCheck::abort()
{
    return m_state;
}

int comseq_debugPrmTimeCheck::receive(const QString &name, const QList<QVariantMap> &list)
{
    // Messages arriving after the end are ignored.
    if (m_state != 1)
        return m_state;
    // Any other message, an empty list, or a reply that is not this sequence's own ends the
    // sequence with the failure report.
    if (name != prmCommand || list.isEmpty() || !isMine(list.first())) {
        fail();
        return m_state;
    }
    // Taken before the next write or the write-back, so those are left out of the time.
    const qint64 elapsedNs = m_clock.nsecsElapsed();
    if (m_count < writes) {
        if (!sendWrite())
            fail();
        return m_state;
    }
    const QString seconds = QStringLiteral("%1 sec").arg(double(elapsedNs) / 1e9, 0, 'g');
    if (!writeBack() || !reportEnd({{{QStringLiteral("debugStr"), seconds}}})) {
        fail();
        return m_state;
    }
    // The sequence ends without waiting for the write-back, which expects no answer.
    m_state = 0;
    return m_state;
}

bool comseq_debugPrmTimeCheck::sendWrite()
{
    quint32 type = 0;
    QVariant value;
    // The value alternates by parity: writes 0, 2, 4… send 0 and writes 1, 3, 5… send 1.
    if (!getMapUInt(type, m_params, "type") || !typedValue(type, m_count % 2, value))
        return false;
    QVariantMap write = m_params;
    write.insert(QStringLiteral("val"), value);
    // Acknowledged, so that every write is answered and the next one follows.
    write.insert(flagsKey, flagsOf(m_params) | prmFlags::acknowledged);
    if (!sendToDevice(requestKind::set, prmCommand, write))
        return false;
    // Counted only once the write has been sent.
    ++m_count;
    return true;
}

// The device is left holding what the model holds, in a write that awaits
// nothing.
bool comseq_debugPrmTimeCheck::writeBack()
{
    QVariantMap write = m_params;
    // "flags" and "val" are removed so that the model answers with its current value.
    write.remove(flagsKey);
    write.remove(QStringLiteral("val"));
    if (!m_manager->readModel(requestKind::get, prmCommand, write) || !write.contains("val"))
        return false;
    // The acknowledged bit is cleared so that no answer is awaited.
    write.insert(flagsKey, flagsOf(m_params) & ~prmFlags::acknowledged);
    return sendToDevice(requestKind::set, prmCommand, write);
}

void comseq_debugPrmTimeCheck::fail()
{
    // The failure report carries the request's parameters.
    report(resultCode::failed, m_params, 0, QString());
    m_state = 0;
}
