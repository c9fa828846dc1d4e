#pragma once

#include <QHash>
#include <QString>

#include <optional>

namespace devsim {

// How the device misbehaves on a request of one (category, command).
struct Fault
{
    enum Kind {
        NegativeResult, // the reply carries result = code and changes nothing
        Withhold, // the request is carried out, the reply never sent
        Delay, // the reply is sent delayMs later
        Late, // the reply is held until the next request arrives
        Duplicate, // the reply is sent twice
        WrongAddress, // the first echoed parameter after the result is off by one
        ModeValue, // the echoed parameter at index is value
        FewParams, // only the first count parameters are sent
        EmptyParams, // the reply block holds no parameters
        WrongHeaderSum, // the reply's header sum is wrong
        CloseLink, // the link is closed instead of replying
        Garbage, // bytes outside any frame precede the reply
        SplitFrame, // the reply's first frame goes out in two writes
        SlowAck, // acknowledgements of the request's chunks come delayMs late
        DropAfterReply, // the reply is sent, then the link is closed
        Hold, // the reply is held until the simulator's owner releases it
    };

    Kind kind = NegativeResult;
    int nth = 0; // 0: every request; n: only the nth request after the fault was set
    quint32 code = 0x80000001;
    int delayMs = 100;
    int count = 1;
    int index = 2;
    int value = 1;
    // CloseLink only: the link closes once the request's first chunk has
    // arrived rather than the whole request; the request is counted then.
    bool atFirstChunk = false;

    static bool kindFromName(const QString &name, Kind &kind);
    static QString kindName(Kind kind);
};

class FaultPlan
{
public:
    void set(quint16 category, quint16 command, const Fault &fault);
    void clear(quint16 category, quint16 command) { m_faults.remove(key(category, command)); }
    void clearAll() { m_faults.clear(); }

    // Counts one request of the pair; the fault when it applies to this one.
    // A fault that acts at the first chunk is neither counted nor given here.
    std::optional<Fault> take(quint16 category, quint16 command);
    // The same for the first chunk of a request: only faults that act there.
    std::optional<Fault> takeAtFirstChunk(quint16 category, quint16 command);
    // The slow-acknowledgement delay for chunks of the pair, or 0.
    int ackDelayMs(quint16 category, quint16 command) const;

private:
    struct Entry
    {
        Fault fault;
        int seen = 0;
    };

    std::optional<Fault> count(quint16 category, quint16 command, bool atFirstChunk);
    static quint32 key(quint16 category, quint16 command)
    {
        return (quint32(category) << 16) | command;
    }

    QHash<quint32, Entry> m_faults;
};

} // namespace devsim
