#pragma once

#include "componentLayout.h"
#include "prmValue.h"

#include <vector>

// The address of one parameter value inside a component.
struct prmAddress
{
    quint16 elm = 0;
    quint16 x = 0;
    quint16 y = 0;
    quint16 prmNo = 0;
    quint32 index = 0;
};

// The state of one component of a memory: every parameter value with its
// extension bits, the safe marks, the recall selection of every element
// position, and the component preset's name and lock.
class componentState
{
public:
    explicit componentState(std::shared_ptr<const componentLayout> layout);

    const componentLayout &layout() const { return *m_layout; }

    // The slot of an address, or -1 when the component has no such parameter.
    int slotOf(const prmAddress &address) const;
    const prmLayout &prmAt(int slot) const;
    prmAddress addressOf(int slot) const;
    int slotCount() const { return int(m_slots.size()); }

    prmSlot &slot(int slot) { return m_slots[size_t(slot)]; }
    const prmSlot &slot(int slot) const { return m_slots[size_t(slot)]; }

    // The default value and extension bits of a slot.
    prmSlot defaultSlot(int slot) const;

    bool componentSafe = false;
    std::vector<bool> elementSafe;

    // Whether a recall restores the element position (x, y) of element elm.
    bool isSelected(quint16 elm, quint16 x, quint16 y) const;
    void setSelected(quint16 elm, quint16 x, quint16 y, bool selected);
    void selectAll(bool selected);
    // Whether the slot may change under a recall with the given rules.
    bool recallable(int slot, bool spareSafe, bool onlySelected) const;

    QString presetName;
    quint16 cptLock = 0;

private:
    std::shared_ptr<const componentLayout> m_layout;
    std::vector<quint32> m_elementBase;   // first slot of each element
    std::vector<quint32> m_positionBase;  // first selection flag of each element
    std::vector<prmSlot> m_slots;
    std::vector<bool> m_selected;
};
