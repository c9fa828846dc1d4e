/*
 * Maps every parameter value of a component onto one flat slot array and back, and keeps the
 * per-position recall selection and the safe marks beside it. Elements follow one another, and
 * each position of an element, in x-major order, holds its parameters' values at fixed offsets.
 * slotOf and addressOf convert between a slot and a prmAddress. prmAt and defaultSlot go through
 * addressOf, so they need the base tables the constructor fills first.
 */
#include "componentState.h"

#include <algorithm>

componentState::componentState(std::shared_ptr<const componentLayout> layout)
    : m_layout(std::move(layout))
{
    quint32 slotTotal = 0;
    quint32 positions = 0;
    for (const elmLayout &elm : m_layout->elements) {
        // Each base is recorded before the totals grow, so it is the running sum over earlier
        // elements; an element with no positions shares the next one's base.
        m_elementBase.push_back(slotTotal);
        m_positionBase.push_back(positions);
        slotTotal += elm.positions() * elm.slotsPerPosition;
        positions += elm.positions();
    }
    m_slots.resize(slotTotal);
    m_selected.assign(positions, true);
    elementSafe.assign(m_layout->elements.size(), false);
    // Runs last: defaultSlot needs m_elementBase complete, and slotCount reads the size of
    // m_slots.
    for (int i = 0; i < slotCount(); ++i)
        m_slots[size_t(i)] = defaultSlot(i);
}

int componentState::slotOf(const prmAddress &address) const
{
    if (address.elm >= m_layout->elements.size())
        return -1;
    const elmLayout &elm = m_layout->elements.at(address.elm);
    if (address.x >= elm.xCount || address.y >= elm.yCount)
        return -1;
    const int prm = elm.prmIndex(address.prmNo);
    if (prm < 0 || address.index >= elm.prms.at(prm).count)
        return -1;
    // Example: yCount 2 and slotsPerPosition 5 put x 1, y 0 at position 2; a parameter at offset 3
    // with index 1, in an element based at 0, gives slot 10 + 3 + 1 = 14.
    const quint32 position = quint32(address.x) * elm.yCount + address.y;
    return int(m_elementBase[address.elm] + position * elm.slotsPerPosition
               + elm.prmOffsets.at(prm) + address.index);
}

prmAddress componentState::addressOf(int slot) const
{
    // The element just before the first base above the slot owns it; when empty elements share a
    // base with the next one, this picks the last of them.
    const auto after = std::upper_bound(m_elementBase.begin(), m_elementBase.end(), quint32(slot));
    const int elmNo = int(after - m_elementBase.begin()) - 1;
    const elmLayout &elm = m_layout->elements.at(elmNo);
    const quint32 inElement = quint32(slot) - m_elementBase[size_t(elmNo)];
    const quint32 position = inElement / elm.slotsPerPosition;
    const quint32 inPosition = inElement % elm.slotsPerPosition;
    const auto prmAfter = std::upper_bound(elm.prmOffsets.begin(), elm.prmOffsets.end(), inPosition);
    const int prm = int(prmAfter - elm.prmOffsets.begin()) - 1;
    prmAddress address;
    address.elm = quint16(elmNo);
    address.x = quint16(position / elm.yCount);
    address.y = quint16(position % elm.yCount);
    address.prmNo = elm.prms.at(prm).prmNo;
    address.index = inPosition - elm.prmOffsets.at(prm);
    return address;
}

const prmLayout &componentState::prmAt(int slot) const
{
    const prmAddress address = addressOf(slot);
    const elmLayout &elm = m_layout->elements.at(address.elm);
    return elm.prms.at(elm.prmIndex(address.prmNo));
}

prmSlot componentState::defaultSlot(int slot) const
{
    const prmLayout &prm = prmAt(slot);
    prmSlot value;
    value.num = prm.isText() ? 0 : prm.def;
    value.text = prm.defText;
    value.exbit = prm.exbit;
    return value;
}

bool componentState::isSelected(quint16 elm, quint16 x, quint16 y) const
{
    const elmLayout &layout = m_layout->elements.at(elm);
    return m_selected[m_positionBase[elm] + quint32(x) * layout.yCount + y];
}

void componentState::setSelected(quint16 elm, quint16 x, quint16 y, bool selected)
{
    const elmLayout &layout = m_layout->elements.at(elm);
    m_selected[m_positionBase[elm] + quint32(x) * layout.yCount + y] = selected;
}

void componentState::selectAll(bool selected)
{
    std::fill(m_selected.begin(), m_selected.end(), selected);
}

bool componentState::recallable(int slot, bool spareSafe, bool onlySelected) const
{
    const prmAddress address = addressOf(slot);
    if (spareSafe && (componentSafe || elementSafe[address.elm]))
        return false;
    return !onlySelected || isSelected(address.elm, address.x, address.y);
}
