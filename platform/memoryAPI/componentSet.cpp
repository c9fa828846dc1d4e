/*
 * Holds the components of one memory in a std::map keyed by number and carries out whole-memory
 * preset operations on them. Taking walks the map in rising number and tags each component with
 * its kind and its ordinal among components of that kind. Applying uses the same walk, in
 * matching, to find the component a document component targets, so a document taken from one
 * memory applies to another holding the same kinds in the same order. Every value change goes
 * through write, which records a prmChange only when the slot really differs.
 */
#include "componentSet.h"

#include <QHash>

// emplace does nothing when the key already exists, so the old state is erased first. Re-adding a
// number therefore starts from a fresh state built from the new layout.
void componentSet::add(quint32 cpt, std::shared_ptr<const componentLayout> layout)
{
    m_components.erase(cpt);
    m_components.emplace(cpt, componentState(std::move(layout)));
}

bool componentSet::remove(quint32 cpt)
{
    return m_components.erase(cpt) == 1;
}

// The pointer stays valid until that component is removed or replaced, because std::map does not
// move its nodes.
componentState *componentSet::find(quint32 cpt)
{
    const auto found = m_components.find(cpt);
    return found == m_components.end() ? nullptr : &found->second;
}

void componentSet::write(quint32 cpt, int slot, const prmSlot &value, std::vector<prmChange> &changes)
{
    // The component must exist: std::map::at throws std::out_of_range for an unknown number.
    prmSlot &stored = m_components.at(cpt).slot(slot);
    // An unchanged slot produces no prmChange, so applying the same preset twice reports nothing
    // the second time.
    if (stored.num == value.num && stored.text == value.text && stored.exbit == value.exbit)
        return;
    stored = value;
    changes.push_back({cpt, slot});
}

std::vector<componentSet::part> componentSet::parts() const
{
    std::vector<part> parts;
    parts.reserve(m_components.size());
    // Ordinals count per kind in map order: components 3, 5 and 9 of kinds A, B and A get ordinals
    // 0, 0 and 1.
    QHash<QString, quint16> ordinals;
    for (const auto &[cpt, state] : m_components) {
        Q_UNUSED(cpt);
        // state points into m_components, so parts are only good while the set is unchanged.
        part piece{&state, {}};
        piece.header.kind = state.layout().kind();
        piece.header.ordinal = ordinals[piece.header.kind]++;
        parts.push_back(piece);
    }
    return parts;
}

template <typename Each>
pstDocument componentSet::take(pstContent content, Each each) const
{
    pstDocument document;
    document.content = content;
    for (const part &piece : parts()) {
        // Each component starts as a copy of its header, and the callback fills in its entries.
        pstComponent component = piece.header;
        each(*piece.state, component);
        document.components.append(component);
    }
    return document;
}

namespace {

// An entry naming the parameter slot i of a component, its content left empty.
void addressEntry(const componentState &state, int i, pstEntry &entry)
{
    // addressOf turns flat slot i back into an element, position, prmNo and index.
    const prmAddress address = state.addressOf(i);
    entry.elm = address.elm;
    entry.x = address.x;
    entry.y = address.y;
    entry.prmNo = address.prmNo;
    entry.index = address.index;
}

void valueEntry(const componentState &state, int i, pstEntry &entry)
{
    addressEntry(state, i, entry);
    // The type travels with the value so applyEntries can skip an entry whose parameter type
    // differs.
    entry.type = state.prmAt(i).type;
    entry.num = state.slot(i).num;
    entry.text = state.slot(i).text;
}

void exbitEntry(const componentState &state, int i, pstEntry &entry)
{
    addressEntry(state, i, entry);
    // Exbit entries carry only the address and the extension bits.
    entry.exbit = state.slot(i).exbit;
}

using slotReader = void (*)(const componentState &, int, pstEntry &);

// The memory's components as a blob, one entry per parameter slot read as it
// is written: a whole preset is some thousands of entries, and a document of
// them in between would cost far more than the blob.
class slotSource : public pstSource
{
public:
    // parts holds pointers into the set, so a slotSource is only good while the set is unchanged.
    // writeValues and writeExbits each build one and use it up within a single call.
    slotSource(pstContent content, std::vector<componentSet::part> parts, slotReader read)
        : m_content(content), m_parts(std::move(parts)), m_read(read)
    {
    }

    pstContent content() const override { return m_content; }
    int componentCount() const override { return int(m_parts.size()); }
    const pstComponent &header(int c) const override { return m_parts[size_t(c)].header; }
    quint32 entryCount(int c) const override
    {
        return quint32(m_parts[size_t(c)].state->slotCount());
    }
    void entry(int c, quint32 i, pstEntry &out) const override
    {
        m_read(*m_parts[size_t(c)].state, int(i), out);
    }

private:
    pstContent m_content;
    std::vector<componentSet::part> m_parts;
    slotReader m_read;
};

} // namespace

pstDocument componentSet::takeValues() const
{
    return take(pstContent::values, [](const componentState &state, pstComponent &component) {
        // One entry per slot, in slot order.
        component.entries.resize(state.slotCount());
        for (int i = 0; i < state.slotCount(); ++i)
            valueEntry(state, i, component.entries[i]);
    });
}

QByteArray componentSet::writeValues() const
{
    // Same content as takeValues, but written straight to bytes without building a pstDocument.
    return writePstData(slotSource(pstContent::values, parts(), &valueEntry));
}

QByteArray componentSet::writeExbits() const
{
    return writePstData(slotSource(pstContent::exbits, parts(), &exbitEntry));
}

pstDocument componentSet::takeFilter() const
{
    return take(pstContent::filter, [](const componentState &state, pstComponent &component) {
        const QVector<elmLayout> &elements = state.layout().elements;
        // One entry per position, with elements outermost, then x, then y: a 2 by 3 element adds 6
        // entries.
        for (int e = 0; e < elements.size(); ++e) {
            for (quint16 x = 0; x < elements[e].xCount; ++x) {
                for (quint16 y = 0; y < elements[e].yCount; ++y) {
                    pstEntry entry;
                    entry.elm = quint16(e);
                    entry.x = x;
                    entry.y = y;
                    entry.selected = state.isSelected(quint16(e), x, y);
                    component.entries.append(entry);
                }
            }
        }
    });
}

pstDocument componentSet::takeComponentPreset(quint32 cpt) const
{
    // takeValues walks the map in the same order as the loop below, so position indexes the
    // matching component.
    pstDocument values = takeValues();
    pstDocument document;
    document.content = pstContent::componentPreset;
    int position = 0;
    for (const auto &[number, state] : m_components) {
        if (number == cpt) {
            pstComponent component = values.components.at(position);
            // A component preset holds a single component, so its ordinal is 0 whatever the
            // component's place in the memory. An unknown cpt yields a document with no
            // components.
            component.ordinal = 0;
            component.name = state.presetName;
            component.cptLock = state.cptLock;
            document.components.append(component);
        }
        ++position;
    }
    return document;
}

componentState *componentSet::matching(const pstComponent &component, quint32 &cpt)
{
    // Counts components of the wanted kind in map order, the same count parts uses. With the kinds
    // A, B, A above, a component of kind A with ordinal 1 matches number 9.
    quint16 ordinal = 0;
    for (auto &[number, state] : m_components) {
        if (state.layout().kind() != component.kind)
            continue;
        if (ordinal++ == component.ordinal) {
            cpt = number;
            return &state;
        }
    }
    return nullptr;
}

void componentSet::applyEntries(quint32 cpt, const pstComponent &component, pstContent content,
                                bool spareSafe, bool onlySelected, std::vector<prmChange> &changes)
{
    const componentState &state = m_components.at(cpt);
    for (const pstEntry &entry : component.entries) {
        // Entries whose address this layout lacks, or that recallable rejects for the given
        // spareSafe and onlySelected, are skipped.
        const int slot = state.slotOf({entry.elm, entry.x, entry.y, entry.prmNo, entry.index});
        if (slot < 0 || !state.recallable(slot, spareSafe, onlySelected))
            continue;
        const prmLayout &prm = state.prmAt(slot);
        // Starts from the stored slot so only the field this content carries is replaced: exbit
        // for exbit documents, text or num for values.
        prmSlot value = state.slot(slot);
        if (content == pstContent::exbits) {
            value.exbit = entry.exbit;
        } else {
            // The type is checked only for values; exbit entries apply whatever the type.
            if (entry.type != prm.type)
                continue;
            // A value passes through fitText or fitNumber, with the parameter's layout, before it
            // is written.
            if (prm.isText())
                value.text = fitText(prm, entry.text);
            else
                value.num = fitNumber(prm, entry.num);
        }
        write(cpt, slot, value, changes);
    }
}

void componentSet::applyValues(const pstDocument &document, bool spareSafe, bool onlySelected,
                               std::vector<prmChange> &changes)
{
    for (const pstComponent &component : document.components) {
        quint32 cpt = 0;
        // Document components with no counterpart in this memory are ignored.
        if (matching(component, cpt))
            applyEntries(cpt, component, pstContent::values, spareSafe, onlySelected, changes);
    }
}

void componentSet::applyExbits(const pstDocument &document, bool spareSafe, bool onlySelected,
                               std::vector<prmChange> &changes)
{
    for (const pstComponent &component : document.components) {
        quint32 cpt = 0;
        if (matching(component, cpt))
            applyEntries(cpt, component, pstContent::exbits, spareSafe, onlySelected, changes);
    }
}

void componentSet::applyFilter(const pstDocument &document)
{
    // Every position is selected first, so positions the document does not name end up selected.
    for (auto &entry : m_components)
        entry.second.selectAll(true);
    for (const pstComponent &component : document.components) {
        quint32 cpt = 0;
        componentState *state = matching(component, cpt);
        if (!state)
            continue;
        const QVector<elmLayout> &elements = state->layout().elements;
        for (const pstEntry &entry : component.entries) {
            // Element or position indexes out of the layout's range are skipped.
            if (entry.elm < elements.size() && entry.x < elements[entry.elm].xCount
                && entry.y < elements[entry.elm].yCount)
                state->setSelected(entry.elm, entry.x, entry.y, entry.selected);
        }
    }
}

bool componentSet::applyComponentPreset(quint32 cpt, const pstDocument &document,
                                        std::vector<prmChange> &changes)
{
    componentState *state = find(cpt);
    // Requires a known cpt, a componentPreset document, exactly one component and the same kind;
    // otherwise nothing changes.
    if (!state || document.content != pstContent::componentPreset
        || document.components.size() != 1
        || document.components.first().kind != state->layout().kind())
        return false;
    const pstComponent &component = document.components.first();
    // Applied with spareSafe and onlySelected both false; the preset name and the lock then follow
    // the document.
    applyEntries(cpt, component, pstContent::values, false, false, changes);
    state->presetName = component.name;
    state->cptLock = component.cptLock;
    return true;
}

void componentSet::loadDefaults(std::vector<prmChange> &changes)
{
    for (auto &[cpt, state] : m_components) {
        // Defaults go through write, so only slots not already at their default are reported.
        for (int i = 0; i < state.slotCount(); ++i)
            write(cpt, i, state.defaultSlot(i), changes);
        state.presetName.clear();
        state.cptLock = 0;
    }
}
