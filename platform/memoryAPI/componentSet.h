#pragma once

#include "componentState.h"
#include "pstData.h"

#include <map>

// One changed parameter, reported once the whole change is done.
struct prmChange
{
    quint32 cpt;
    int slot;
};

// The components of one memory by number, and the whole-memory operations on
// them: taking and applying preset data, defaults and recall selections.
class componentSet
{
public:
    void add(quint32 cpt, std::shared_ptr<const componentLayout> layout);
    bool remove(quint32 cpt);
    componentState *find(quint32 cpt);
    const std::map<quint32, componentState> &all() const { return m_components; }

    // Writes one value or extension bits; records the change when it differs.
    void write(quint32 cpt, int slot, const prmSlot &value, std::vector<prmChange> &changes);

    pstDocument takeValues() const;
    // The "PstData" of every value, or of every extension bits, written
    // straight from the slots.
    QByteArray writeValues() const;
    QByteArray writeExbits() const;
    pstDocument takeFilter() const;
    pstDocument takeComponentPreset(quint32 cpt) const;

    // Apply a parsed document. Components are matched by kind and by their
    // order among the components of that kind; entries the memory lacks, or
    // whose type differs, are passed over.
    void applyValues(const pstDocument &document, bool spareSafe, bool onlySelected,
                     std::vector<prmChange> &changes);
    void applyExbits(const pstDocument &document, bool spareSafe, bool onlySelected,
                     std::vector<prmChange> &changes);
    void applyFilter(const pstDocument &document);
    // False when the preset is of another kind.
    bool applyComponentPreset(quint32 cpt, const pstDocument &document, std::vector<prmChange> &changes);

    void loadDefaults(std::vector<prmChange> &changes);

    // A component with its header: its kind and its ordinal among the
    // memory's components of that kind.
    struct part
    {
        const componentState *state;
        pstComponent header;
    };

private:
    std::vector<part> parts() const;
    componentState *matching(const pstComponent &component, quint32 &cpt);
    void applyEntries(quint32 cpt, const pstComponent &component, pstContent content, bool spareSafe,
                      bool onlySelected, std::vector<prmChange> &changes);
    template <typename Each>
    pstDocument take(pstContent content, Each each) const;

    std::map<quint32, componentState> m_components;
};
