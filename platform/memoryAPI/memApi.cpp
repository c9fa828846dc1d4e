/*
 * Serves a memory's command interface. String commands arrive through add, remove, get, set and
 * getList and are routed to member handlers, which read their keys from a QVariantMap and answer
 * by writing back into it. cmd_CreateMem has to succeed first, and until then every other command
 * fails. Component states live in m_components; each handler that writes values collects prmChange
 * entries and passes them to report, which tells the registered observers only when the memory is
 * linked.
 */
#include "memApi.h"

#include <QDebug>
#include <QHash>

#include <cmath>

namespace {

// Means "no position given" in forElementPositions, so an xPos or yPos of 65535 selects every
// position along that axis; setElmDefault also starts prmNo at it.
constexpr quint32 everyPosition = 65535;
constexpr quint32 largestComponentNumber = 65535; // travels in 16 bits in places

// An address or number key given as decimal text or as a number.
bool readKey(const QVariantMap &map, const char *key, quint32 limit, quint32 &out)
{
    const QVariant value = map.value(QLatin1String(key));
    bool ok = false;
    qlonglong number = 0;
    if (value.metaType().id() == QMetaType::QString) {
        number = value.toString().trimmed().toLongLong(&ok, 10);
    } else if (value.metaType().id() == QMetaType::Double
               || value.metaType().id() == QMetaType::Float) {
        const double real = value.toDouble();
        ok = std::isfinite(real) && real == std::floor(real) && std::fabs(real) < 1e15;
        number = qlonglong(real);
    } else if (value.isValid() && value.metaType().id() != QMetaType::Bool) {
        number = value.toLongLong(&ok);
    }
    if (!ok || number < 0 || quint64(number) > limit)
        return false;
    out = quint32(number);
    return true;
}

// Only presence is checked: any present value is turned into a bool by QVariant's own conversion.
bool readBool(const QVariantMap &map, const char *key, bool &out)
{
    const QVariant value = map.value(QLatin1String(key));
    if (!value.isValid())
        return false;
    out = value.toBool();
    return true;
}

// Builds one change record for observers from the slot's address and its current value; an empty
// memory name, left by a memory created without a number, gives mem 0.
QVariantMap recordOf(const QString &mem, quint32 cpt, const componentState &state, int slot)
{
    const prmAddress address = state.addressOf(slot);
    QVariantMap record;
    record.insert(QStringLiteral("mem"), mem.toUInt());
    record.insert(QStringLiteral("cpt"), cpt);
    record.insert(QStringLiteral("elm"), int(address.elm));
    record.insert(QStringLiteral("xPos"), int(address.x));
    record.insert(QStringLiteral("yPos"), int(address.y));
    record.insert(QStringLiteral("prmNo"), int(address.prmNo));
    record.insert(QStringLiteral("index"), address.index);
    fillFullRecord(record, state.prmAt(slot), state.slot(slot));
    return record;
}

} // namespace

memApi::memApi(QObject *parent) : QObject(parent) { }

// Unknown commands fail before the created check, and cmd_CreateMem is the only command let
// through before creation; the handler gets the caller's map and may write its answers into it.
bool memApi::dispatch(const char *operation, const QString &cmd, QVariantMap &map,
                      const QHash<QString, mapHandler> &handlers)
{
    const mapHandler handler = handlers.value(cmd);
    if (!handler) {
        qDebug().noquote() << QStringLiteral("memApi::%1() unknown command %2")
                                  .arg(QLatin1String(operation), cmd);
        return false;
    }
    if (!m_created && cmd != QLatin1String("cmd_CreateMem")) {
        qDebug().noquote() << QStringLiteral("memApi::%1() memory not created").arg(QLatin1String(operation));
        return false;
    }
    return (this->*handler)(map);
}

bool memApi::add(const QString &cmd, QVariantMap &map)
{
    // Function-local static tables are built once, on first call, and shared by every memApi.
    static const QHash<QString, mapHandler> handlers = {
        {QStringLiteral("cmd_Cpt"), &memApi::addCpt},
    };
    return dispatch("add", cmd, map, handlers);
}

bool memApi::remove(const QString &cmd, QVariantMap &map)
{
    static const QHash<QString, mapHandler> handlers = {
        {QStringLiteral("cmd_Cpt"), &memApi::removeCpt},
    };
    return dispatch("remove", cmd, map, handlers);
}

bool memApi::get(const QString &cmd, QVariantMap &map)
{
    static const QHash<QString, mapHandler> handlers = {
        {QStringLiteral("cmd_Cpt"), &memApi::getCpt},
        {QStringLiteral("cmd_Prm"), &memApi::getPrm},
        {QStringLiteral("cmd_Preset"), &memApi::getPreset},
        {QStringLiteral("cmd_Exbit"), &memApi::getExbit},
        {QStringLiteral("cmd_PartialPreset"), &memApi::getPartialPreset},
        {QStringLiteral("cmd_CptPartial"), &memApi::getCptPartial},
        {QStringLiteral("cmd_ElmPartial"), &memApi::getElmPartial},
        {QStringLiteral("cmd_CptPreset"), &memApi::getCptPreset},
    };
    return dispatch("get", cmd, map, handlers);
}

bool memApi::set(const QString &cmd, QVariantMap &map)
{
    static const QHash<QString, mapHandler> handlers = {
        {QStringLiteral("cmd_CreateMem"), &memApi::createMem},
        {QStringLiteral("cmd_EditPrms"), &memApi::editPrms},
        {QStringLiteral("cmd_Prm"), &memApi::setPrm},
        {QStringLiteral("cmd_Preset"), &memApi::setPreset},
        {QStringLiteral("cmd_Exbit"), &memApi::setExbit},
        {QStringLiteral("cmd_CfgPartial"), &memApi::setCfgPartial},
        {QStringLiteral("cmd_PartialPreset"), &memApi::setPartialPreset},
        {QStringLiteral("cmd_CptPartial"), &memApi::setCptPartial},
        {QStringLiteral("cmd_ElmPartial"), &memApi::setElmPartial},
        {QStringLiteral("cmd_CptSafe"), &memApi::setCptSafe},
        {QStringLiteral("cmd_ElmSafe"), &memApi::setElmSafe},
        {QStringLiteral("cmd_CptPreset"), &memApi::setCptPreset},
        {QStringLiteral("cmd_CfgDefault"), &memApi::setCfgDefault},
        {QStringLiteral("cmd_ElmDefault"), &memApi::setElmDefault},
    };
    return dispatch("set", cmd, map, handlers);
}

// List commands go through their own branch rather than dispatch, with the same created check.
bool memApi::getList(const QString &cmd, QVariantMap &keys, QList<QVariantMap> &list)
{
    if (!m_created) {
        qDebug().noquote() << QStringLiteral("memApi::getList() memory not created");
        return false;
    }
    if (cmd == QLatin1String("cmd_Cpt"))
        return listCpts(keys, list);
    if (cmd == QLatin1String("cmd_Elm"))
        return listElms(keys, list);
    if (cmd == QLatin1String("cmd_Prm"))
        return listPrms(keys, list);
    qDebug().noquote() << QStringLiteral("memApi::getList() unknown command %1").arg(cmd);
    return false;
}

bool memApi::setList(const QString &cmd, QVariantMap &keys, QList<QVariantMap> &list)
{
    Q_UNUSED(keys);
    Q_UNUSED(list);
    qDebug().noquote() << QStringLiteral("memApi::setList() unknown command %1").arg(cmd);
    return false;
}

// Only objects implementing IObserver are kept; nothing stops the same observer being added twice,
// and it is then told twice.
bool memApi::addObserver(QObject *observer)
{
    if (!qobject_cast<IObserver *>(observer))
        return false;
    m_observers.append(observer);
    return true;
}

bool memApi::createMem(QVariantMap &map)
{
    const QVariantMap id = map.value(QStringLiteral("id")).toMap();
    bool isLink = false;
    // Refused once a memory exists, and isLink must be present; the id map may be absent, which
    // leaves it empty.
    if (m_created || !readBool(map, "isLink", isLink))
        return false;
    QString mem;
    // A number is optional for an unlinked memory, which then keeps an empty m_mem; a linked
    // memory must have one from 0 to 65535.
    if (id.contains(QStringLiteral("mem"))) {
        quint32 number = 0;
        if (!readKey(id, "mem", 0xFFFF, number)) {
            qDebug().noquote() << QStringLiteral("memApi::createMem() bad memory number");
            return false;
        }
        mem = QString::number(number);
    } else if (isLink) {
        qDebug().noquote() << QStringLiteral("memApi::createMem() linked memory without number");
        return false;
    }
    m_mem = mem;
    m_isLink = isLink;
    m_created = true;
    return true;
}

bool memApi::editPrms(QVariantMap &map)
{
    // A missing modify key fails and leaves m_modify as it was; when it is on, report also sends
    // ntf_EditPrms after each batch of changes.
    return readBool(map, "modify", m_modify);
}

bool memApi::addCpt(QVariantMap &map)
{
    quint32 cpt = 0;
    if (!readKey(map, "cpt", largestComponentNumber, cpt)) {
        qDebug().noquote() << QStringLiteral("memApi::addCpt() bad component number");
        return false;
    }
    QString error;
    std::shared_ptr<const componentLayout> layout = parseComponentLayout(map, error);
    if (!layout) {
        qDebug().noquote() << QStringLiteral("memApi::addCpt() bad layout: %1").arg(error);
        return false;
    }
    m_components.add(cpt, std::move(layout));
    return true;
}

bool memApi::getCpt(QVariantMap &map)
{
    quint32 cpt = 0;
    const componentState *state = readKey(map, "cpt", largestComponentNumber, cpt)
                                      ? m_components.find(cpt)
                                      : nullptr;
    if (!state)
        return false;
    map.insert(QStringLiteral("name"), state->layout().shortName);
    return true;
}

bool memApi::removeCpt(QVariantMap &map)
{
    quint32 cpt = 0;
    // Fails when the key is bad or when m_components.remove reports no such component.
    return readKey(map, "cpt", largestComponentNumber, cpt) && m_components.remove(cpt);
}

bool memApi::locate(const QVariantMap &map, quint32 &cpt, int &slot)
{
    quint32 elm = 0, x = 0, y = 0, prmNo = 0, index = 0;
    // All six keys are required; cpt, the coordinates and prmNo must fit 16 bits, and index 32
    // bits.
    if (!readKey(map, "cpt", largestComponentNumber, cpt) || !readKey(map, "elm", 0xFFFF, elm)
        || !readKey(map, "xPos", 0xFFFF, x) || !readKey(map, "yPos", 0xFFFF, y)
        || !readKey(map, "prmNo", 0xFFFF, prmNo) || !readKey(map, "index", 0xFFFFFFFFu, index))
        return false;
    const componentState *state = m_components.find(cpt);
    // A missing component or any out-of-range part of the address gives -1, so a true result means
    // the component exists and slot is valid in it.
    slot = state ? state->slotOf({quint16(elm), quint16(x), quint16(y), quint16(prmNo), index}) : -1;
    return slot >= 0;
}

bool memApi::getPrm(QVariantMap &map)
{
    quint32 cpt = 0;
    int slot = 0;
    if (!locate(map, cpt, slot))
        return false;
    // locate succeeded, so find cannot return null here.
    const componentState &state = *m_components.find(cpt);
    if (!fillPrmKeys(map, state.prmAt(slot), state.slot(slot), map.value(QStringLiteral("flags")))) {
        qDebug().noquote() << QStringLiteral("memApi::getPrm() unknown flags %1")
                                  .arg(map.value(QStringLiteral("flags")).toString());
        return false;
    }
    return true;
}

bool memApi::setPrm(QVariantMap &map)
{
    quint32 cpt = 0;
    int slot = 0;
    if (!locate(map, cpt, slot))
        return false;
    const componentState &state = *m_components.find(cpt);
    const prmLayout &prm = state.prmAt(slot);
    const QVariant val = map.value(QStringLiteral("val"));
    // Starts from the stored slot, so only the text or the number is replaced and the extension
    // bits stay as they were; storedText or storedNumber decides whether val is acceptable.
    prmSlot value = state.slot(slot);
    const bool ok = prm.isText() ? storedText(prm, val, value.text) : storedNumber(prm, val, value.num);
    if (!ok) {
        qDebug().noquote() << QStringLiteral("memApi::setPrm() value refused");
        return false;
    }
    std::vector<prmChange> changes;
    // Writing through m_components, not through state, lets the change be collected for report.
    m_components.write(cpt, slot, value, changes);
    report(changes);
    return true;
}

bool memApi::readPresetRequest(const QVariantMap &map, pstContent content, pstDocument &document,
                               bool &spareSafe, bool &onlySelected)
{
    // safe and partial default to false. PstData must be present and parse, and its content kind
    // must match the one the caller expects, so a document whose content is pstContent::exbits is
    // refused by cmd_Preset.
    spareSafe = map.value(QStringLiteral("safe"), false).toBool();
    onlySelected = map.value(QStringLiteral("partial"), false).toBool();
    QString error;
    if (!map.contains(QStringLiteral("PstData"))
        || !readPstData(map.value(QStringLiteral("PstData")).toByteArray(), document, error)) {
        qDebug().noquote() << QStringLiteral("memApi::readPresetRequest() preset data refused: %1")
                                  .arg(error.isEmpty() ? QStringLiteral("missing") : error);
        return false;
    }
    if (document.content != content) {
        qDebug().noquote() << QStringLiteral("memApi::readPresetRequest() preset data of another kind");
        return false;
    }
    return true;
}

bool memApi::getPreset(QVariantMap &map)
{
    map.insert(QStringLiteral("PstData"), m_components.writeValues());
    return true;
}

bool memApi::setPreset(QVariantMap &map)
{
    return applyPresetRequest(map, pstContent::values, &componentSet::applyValues);
}

bool memApi::getExbit(QVariantMap &map)
{
    map.insert(QStringLiteral("PstData"), m_components.writeExbits());
    return true;
}

bool memApi::setExbit(QVariantMap &map)
{
    return applyPresetRequest(map, pstContent::exbits, &componentSet::applyExbits);
}

// Shared by setPreset and setExbit: apply is a member pointer to the componentSet method for that
// content, called with the request's safe and partial rules.
bool memApi::applyPresetRequest(const QVariantMap &map, pstContent content, presetApplier apply)
{
    pstDocument document;
    bool spareSafe = false;
    bool onlySelected = false;
    if (!readPresetRequest(map, content, document, spareSafe, onlySelected))
        return false;
    std::vector<prmChange> changes;
    (m_components.*apply)(document, spareSafe, onlySelected, changes);
    report(changes);
    return true;
}

bool memApi::setCfgPartial(QVariantMap &map)
{
    bool partial = false;
    if (!readBool(map, "partial", partial))
        return false;
    // Sets every position of every component at once; each component listed by all() is looked up
    // again by its number to reach a writable state.
    for (const auto &entry : m_components.all())
        m_components.find(entry.first)->selectAll(partial);
    return true;
}

bool memApi::getPartialPreset(QVariantMap &map)
{
    map.insert(QStringLiteral("PstData"), writePstData(m_components.takeFilter()));
    return true;
}

bool memApi::setPartialPreset(QVariantMap &map)
{
    pstDocument document;
    bool unused = false;
    // The safe and partial rules play no part in applying a filter, so both are read into one
    // throwaway variable.
    if (!readPresetRequest(map, pstContent::filter, document, unused, unused))
        return false;
    m_components.applyFilter(document);
    return true;
}

template <typename Each>
bool memApi::forElementPositions(const QVariantMap &map, Each each)
{
    quint32 cpt = 0;
    quint32 elm = 0;
    if (!readKey(map, "cpt", largestComponentNumber, cpt) || !readKey(map, "elm", 0xFFFF, elm))
        return false;
    componentState *state = m_components.find(cpt);
    if (!state || elm >= quint32(state->layout().elements.size()))
        return false;
    const elmLayout &layout = state->layout().elements.at(int(elm));
    quint32 x = everyPosition;
    quint32 y = everyPosition;
    if ((map.contains(QStringLiteral("xPos")) && !readKey(map, "xPos", everyPosition, x))
        || (map.contains(QStringLiteral("yPos")) && !readKey(map, "yPos", everyPosition, y))
        || (x != everyPosition && x >= layout.xCount) || (y != everyPosition && y >= layout.yCount))
        return false;
    for (quint16 px = 0; px < layout.xCount; ++px) {
        for (quint16 py = 0; py < layout.yCount; ++py) {
            if ((x == everyPosition || x == px) && (y == everyPosition || y == py))
                each(*state, quint16(elm), px, py);
        }
    }
    return true;
}

bool memApi::getCptPartial(QVariantMap &map)
{
    quint32 cpt = 0;
    const componentState *state = readKey(map, "cpt", largestComponentNumber, cpt)
                                      ? m_components.find(cpt)
                                      : nullptr;
    if (!state)
        return false;
    // True only when every position of every element is selected; a component with no positions
    // answers true.
    bool all = true;
    const QVector<elmLayout> &elements = state->layout().elements;
    for (int e = 0; e < elements.size(); ++e) {
        for (quint16 x = 0; x < elements[e].xCount; ++x) {
            for (quint16 y = 0; y < elements[e].yCount; ++y)
                all = all && state->isSelected(quint16(e), x, y);
        }
    }
    map.insert(QStringLiteral("partial"), all);
    return true;
}

bool memApi::setCptPartial(QVariantMap &map)
{
    quint32 cpt = 0;
    bool partial = false;
    componentState *state = readKey(map, "cpt", largestComponentNumber, cpt)
                                ? m_components.find(cpt)
                                : nullptr;
    if (!state || !readBool(map, "partial", partial))
        return false;
    state->selectAll(partial);
    return true;
}

bool memApi::getElmPartial(QVariantMap &map)
{
    bool all = true;
    // Same rule as getCptPartial, limited to the positions forElementPositions picks.
    if (!forElementPositions(map, [&all](componentState &state, quint16 elm, quint16 x, quint16 y) {
            all = all && state.isSelected(elm, x, y);
        }))
        return false;
    map.insert(QStringLiteral("partial"), all);
    return true;
}

bool memApi::setElmPartial(QVariantMap &map)
{
    bool partial = false;
    // partial is read first, so a missing value fails before any selection changes.
    if (!readBool(map, "partial", partial))
        return false;
    return forElementPositions(map, [partial](componentState &state, quint16 elm, quint16 x,
                                              quint16 y) { state.setSelected(elm, x, y, partial); });
}

bool memApi::setCptSafe(QVariantMap &map)
{
    quint32 cpt = 0;
    bool safe = false;
    componentState *state = readKey(map, "cpt", largestComponentNumber, cpt)
                                ? m_components.find(cpt)
                                : nullptr;
    if (!state || !readBool(map, "safe", safe))
        return false;
    state->componentSafe = safe;
    return true;
}

bool memApi::setElmSafe(QVariantMap &map)
{
    quint32 cpt = 0;
    quint32 elm = 0;
    bool safe = false;
    componentState *state = readKey(map, "cpt", largestComponentNumber, cpt)
                                ? m_components.find(cpt)
                                : nullptr;
    // elementSafe has one entry per element, as componentState's constructor sizes it, so this
    // bounds elm.
    if (!state || !readKey(map, "elm", 0xFFFF, elm) || elm >= state->elementSafe.size()
        || !readBool(map, "safe", safe))
        return false;
    state->elementSafe[elm] = safe;
    return true;
}

namespace {

// Bits of the flags key of the component preset commands: 1 for the name, 2 for the lock, 4 for
// the preset data. With no flags key only the data is handled; flags 3 handles the name and lock
// but not the data.
constexpr quint32 presetName = 1;
constexpr quint32 presetLock = 2;
constexpr quint32 presetData = 4;

bool readPresetFlags(const QVariantMap &map, quint32 &flags)
{
    flags = presetData;
    // A flags value that is present but not a number from 0 to 0xFFFFFFFF fails the command.
    return !map.contains(QStringLiteral("flags")) || readKey(map, "flags", 0xFFFFFFFFu, flags);
}

} // namespace

bool memApi::getCptPreset(QVariantMap &map)
{
    quint32 cpt = 0;
    quint32 flags = 0;
    const componentState *state = readKey(map, "cpt", largestComponentNumber, cpt)
                                      ? m_components.find(cpt)
                                      : nullptr;
    if (!state || !readPresetFlags(map, flags))
        return false;
    // flags 0 is accepted and adds nothing.
    if (flags & presetName)
        map.insert(QStringLiteral("name"), state->presetName);
    if (flags & presetLock)
        map.insert(QStringLiteral("cptLock"), QVariant::fromValue<quint16>(state->cptLock));
    if (flags & presetData)
        map.insert(QStringLiteral("PstData"), writePstData(m_components.takeComponentPreset(cpt)));
    return true;
}

bool memApi::setCptPreset(QVariantMap &map)
{
    quint32 cpt = 0;
    quint32 flags = 0;
    componentState *state = readKey(map, "cpt", largestComponentNumber, cpt)
                                ? m_components.find(cpt)
                                : nullptr;
    if (!state || !readPresetFlags(map, flags))
        return false;
    // Everything is checked before anything changes.
    pstDocument document;
    bool unused = false;
    // The preset must be component-preset data whose first component has the same kind as this
    // component's layout.
    if ((flags & presetData)
        && (!readPresetRequest(map, pstContent::componentPreset, document, unused, unused)
            || document.components.first().kind != state->layout().kind())) {
        qDebug().noquote() << QStringLiteral("memApi::setCptPreset() preset of another component kind");
        return false;
    }
    const QVariant name = map.value(QStringLiteral("name"));
    // When its bit is set, the name must be a real string; a number is not converted.
    if ((flags & presetName) && name.metaType().id() != QMetaType::QString)
        return false;
    quint32 lock = 0;
    if ((flags & presetLock) && !readKey(map, "cptLock", 0xFFFF, lock))
        return false;
    std::vector<prmChange> changes;
    // Data, name and lock are applied in that order only after all three have passed their checks,
    // and the changes from the data are reported once at the end.
    if (flags & presetData)
        m_components.applyComponentPreset(cpt, document, changes);
    if (flags & presetName)
        state->presetName = name.toString();
    if (flags & presetLock)
        state->cptLock = quint16(lock);
    report(changes);
    return true;
}

bool memApi::setCfgDefault(QVariantMap &map)
{
    Q_UNUSED(map);
    std::vector<prmChange> changes;
    // Every component is reset to its defaults; no keys are read.
    m_components.loadDefaults(changes);
    report(changes);
    return true;
}

bool memApi::setElmDefault(QVariantMap &map)
{
    // prmNo and index are optional filters; when absent, every parameter and every index is reset.
    // Both are read before any slot is touched.
    quint32 prmNo = everyPosition;
    quint32 index = 0;
    const bool onePrm = map.contains(QStringLiteral("prmNo"));
    const bool oneIndex = map.contains(QStringLiteral("index"));
    if ((onePrm && !readKey(map, "prmNo", 0xFFFF, prmNo))
        || (oneIndex && !readKey(map, "index", 0xFFFFFFFFu, index)))
        return false;
    quint32 cpt = 0;
    // Read only to pass to write; a bad cpt makes forElementPositions fail before the lambda runs,
    // so the result is not needed here.
    readKey(map, "cpt", largestComponentNumber, cpt);
    std::vector<prmChange> changes;
    const bool ok = forElementPositions(map, [&](componentState &state, quint16 elm, quint16 x,
                                                 quint16 y) {
        for (const prmLayout &prm : state.layout().elements.at(elm).prms) {
            if (onePrm && prm.prmNo != prmNo)
                continue;
            for (quint32 i = 0; i < prm.count; ++i) {
                // An index at or beyond a parameter's count matches nothing, so that parameter is
                // left alone.
                if (oneIndex && i != index)
                    continue;
                // The address comes from the element's own grid and parameters, so slotOf cannot
                // give -1 here.
                const int slot = state.slotOf({elm, x, y, prm.prmNo, i});
                m_components.write(cpt, slot, state.defaultSlot(slot), changes);
            }
        }
    });
    // When forElementPositions fails nothing was written, so the report is empty and the result is
    // false.
    report(changes);
    return ok;
}

bool memApi::listCpts(const QVariantMap &keys, QList<QVariantMap> &list)
{
    for (const auto &[cpt, state] : m_components.all()) {
        // Each record starts as a copy of the request keys, so the caller's extra keys come back
        // with every answer.
        QVariantMap record = keys;
        record.insert(QStringLiteral("cpt"), cpt);
        record.insert(QStringLiteral("name"), state.layout().shortName);
        record.insert(QStringLiteral("cptName"), state.layout().cptName);
        record.insert(QStringLiteral("dbName"), state.layout().dbName);
        list.append(record);
    }
    return true;
}

bool memApi::listElms(const QVariantMap &keys, QList<QVariantMap> &list)
{
    quint32 cpt = 0;
    if (!readKey(keys, "cpt", largestComponentNumber, cpt))
        return false;
    const componentState *state = m_components.find(cpt);
    if (!state)
        return true; // a component the device does not have lists no element
    const QVector<elmLayout> &elements = state->layout().elements;
    for (int e = 0; e < elements.size(); ++e) {
        QVariantMap record = keys;
        record.insert(QStringLiteral("name"), elements[e].name);
        record.insert(QStringLiteral("elm"), e);
        // Here xPos and yPos carry the element's grid size, not a position.
        record.insert(QStringLiteral("xPos"), int(elements[e].xCount));
        record.insert(QStringLiteral("yPos"), int(elements[e].yCount));
        list.append(record);
    }
    return true;
}

bool memApi::listPrms(const QVariantMap &keys, QList<QVariantMap> &list)
{
    quint32 cpt = 0, elm = 0, x = 0, y = 0;
    if (!readKey(keys, "cpt", largestComponentNumber, cpt) || !readKey(keys, "elm", 0xFFFF, elm)
        || !readKey(keys, "xPos", 0xFFFF, x) || !readKey(keys, "yPos", 0xFFFF, y))
        return false;
    const componentState *state = m_components.find(cpt);
    if (!state || elm >= quint32(state->layout().elements.size()))
        return false;
    const elmLayout &layout = state->layout().elements.at(int(elm));
    if (x >= layout.xCount || y >= layout.yCount)
        return false;
    const QVariant flags = keys.value(QStringLiteral("flags"));
    // Records gather in a local list and are appended only once all succeed, so a refused flags
    // value leaves list as it was.
    QList<QVariantMap> records;
    for (const prmLayout &prm : layout.prms) {
        for (quint32 i = 0; i < prm.count; ++i) {
            const int slot = state->slotOf({quint16(elm), quint16(x), quint16(y), prm.prmNo, i});
            QVariantMap record = keys;
            record.insert(QStringLiteral("cpt"), cpt);
            record.insert(QStringLiteral("elm"), int(elm));
            record.insert(QStringLiteral("xPos"), int(x));
            record.insert(QStringLiteral("yPos"), int(y));
            record.insert(QStringLiteral("prmNo"), int(prm.prmNo));
            record.insert(QStringLiteral("index"), i);
            if (!fillPrmKeys(record, prm, state->slot(slot), flags))
                return false;
            records.append(record);
        }
    }
    list.append(records);
    return true;
}

void memApi::report(const std::vector<prmChange> &changes)
{
    // Nothing is sent for an unlinked memory or an empty batch.
    if (!m_isLink || changes.empty())
        return;
    QList<QVariantMap> records;
    records.reserve(int(changes.size()));
    for (const prmChange &change : changes)
        records.append(recordOf(m_mem, change.cpt, *m_components.find(change.cpt), change.slot));
    notifyObservers(QStringLiteral("cmd_Prm"), records);
    if (m_modify)
        notifyObservers(QStringLiteral("ntf_EditPrms"), {QVariantMap{{QStringLiteral("mem"), m_mem}}});
}

void memApi::notifyObservers(const QString &name, const QList<QVariantMap> &list)
{
    // A copy: an observer may add another while it is being told.
    const QList<QPointer<QObject>> observers = m_observers;
    for (const QPointer<QObject> &observer : observers) {
        // QPointer turns a deleted observer into null, and qobject_cast of null gives null, so
        // such entries are skipped.
        if (IObserver *target = qobject_cast<IObserver *>(observer.data()))
            target->notify(name, list);
    }
}
