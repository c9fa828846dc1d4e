#pragma once

#include <QString>

#include <array>

// The assignment type names the panel pages write for a switch or a level
// item, what each one assigns and which page attribute numbers the channel of
// its parameter key. Each panel family numbers the kinds with its own codes.
namespace assignTypes {

enum class kind { none, switchPrm, levelPrm, presetRecall, songPlay, songPause };

// A family's code of each kind, in the order of `kind`.
using codeTable = std::array<quint32, 6>;

inline quint32 codeOf(kind what, const codeTable &codes)
{
    return codes[size_t(what)];
}

struct row
{
    const char *name;
    kind what;
    const char *channel; // "prm" or "prm2" for a parameter, else null
    int sendKind; // the send's kind for the address (1 an effect return's), else -1
};

inline constexpr std::array<row, 13> switchRows{{
    {"No Assign", kind::none, nullptr, -1},
    {"", kind::none, nullptr, -1},
    {"Input Ch ON", kind::switchPrm, "prm", -1},
    {"Fx RTN ON", kind::switchPrm, "prm", -1},
    {"ZONE Out ON", kind::switchPrm, "prm", -1},
    {"Output Ch ON", kind::switchPrm, "prm", -1},
    {"Input Ch Mute Group", kind::switchPrm, "prm", -1},
    {"ZONE Out Mute Group", kind::switchPrm, "prm", -1},
    {"Input Ch Send ON", kind::switchPrm, "prm2", 0},
    {"Fx RTN Send ON", kind::switchPrm, "prm2", 1},
    {"Preset Recall", kind::presetRecall, nullptr, -1},
    {"SD Song Select & Play", kind::songPlay, nullptr, -1},
    {"SD Song Pause", kind::songPause, nullptr, -1},
}};

inline constexpr std::array<row, 12> levelRows{{
    {"No Assign", kind::none, nullptr, -1},
    {"", kind::none, nullptr, -1},
    {"Input Ch Level", kind::levelPrm, "prm", -1},
    {"Fx RTN Level", kind::levelPrm, "prm", -1},
    {"ZONE Out Level", kind::levelPrm, "prm", -1},
    {"1st Priority Mix Level", kind::levelPrm, "prm", -1},
    {"2nd Priority Mix Level", kind::levelPrm, "prm", -1},
    {"Output Ch Level", kind::levelPrm, "prm", -1},
    {"Input Ch DCA Group", kind::levelPrm, "prm", -1},
    {"ZONE Out DCA Group", kind::levelPrm, "prm", -1},
    {"Input Ch Send Level", kind::levelPrm, "prm2", 0},
    {"Fx RTN Send Level", kind::levelPrm, "prm2", 1},
}};

// The row of an exact name; null when none has it.
template <size_t N> const row *find(const std::array<row, N> &rows, const QString &name)
{
    for (const row &entry : rows) {
        if (name == QLatin1String(entry.name))
            return &entry;
    }
    return nullptr;
}

// The switch name of a kind that is not a parameter; "" for a parameter.
inline QString switchName(kind what)
{
    for (const row &entry : switchRows) {
        if (entry.what == what && what != kind::switchPrm)
            return QLatin1String(entry.name);
    }
    return QString();
}

} // namespace assignTypes
