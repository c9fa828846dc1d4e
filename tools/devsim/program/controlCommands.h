#pragma once

#include <QString>

namespace devsim {

class DeviceSimulator;

// The program's standard-input commands, one a line:
//   fault <category> <command> <kind> [nth=N] [code=C] [delay=MS] [count=N] [index=I] [value=V]
//         [first-chunk=1]   (close: at the request's first chunk rather than once it is whole)
//   fault-clear [<category> <command>]
//   notify <category> <command>
//       [none|u8:N|u16:N|u32:N|s8:N|s16:N|s32:N|f32:X|f64:X|hex:HEX|text:TEXT ...]
//   general <command> <text>    (a 0xF1 notification of one "KEY=VALUE" text)
//   change-param <address> <type> <value>
//   meter <mem> <cpt> [<value>/<peak> ...]
//   meter-split on|off
//   refuse-logon on|off
//   identity-text <KEY>=<VALUE> (replaces or adds a text of the device's identity answer)
//   identify-scale <factor>     (identify durations multiplied by it)
//   lingering-meters on|off     (meter streams outlive log-off and the link)
//   scene-echo on|off           (a scene request is followed by its notification)
//   gpi-voltage <channel> <text> (what a GPI input's voltage reads as)
//   restart-time <ms>           (how long a restart after "REBOOT" refuses connections)
//   drop
//   release                     (the replies a "hold" fault kept back go out)
// Numbers are decimal or 0x-prefixed hexadecimal. Each command answers "ok"
// or "error: <reason>".
class ControlCommands
{
public:
    explicit ControlCommands(DeviceSimulator &simulator)
        : m_simulator(simulator)
    { }

    QString execute(const QString &line);

private:
    QString fault(const QStringList &words);
    QString faultClear(const QStringList &words);
    QString notify(const QStringList &words);
    QString general(const QString &line);
    QString changeParam(const QString &line);
    QString meter(const QStringList &words);
    QString identityText(const QString &line);
    QString identifyScale(const QStringList &words);
    QString toggle(const QStringList &words, bool &flag);
    QString gpiVoltage(const QStringList &words);
    QString restartTime(const QStringList &words);

    DeviceSimulator &m_simulator;
};

} // namespace devsim
