#pragma once

#include "componentSet.h"
#include "interfaces.h"

#include <QObject>
#include <QPointer>

// One memory of the parameter memory engine: the components that the memory
// builder adds, their parameters, presets, safe marks and recall selection.
// A linked memory reports every change of a parameter to its observers, once
// the change is complete, so that they can read the memory back at once.
class memApi : public QObject, public IData, public IObserverContainer
{
    Q_OBJECT
    Q_INTERFACES(IData IObserverContainer)

public:
    explicit memApi(QObject *parent = nullptr);

    bool add(const QString &cmd, QVariantMap &map) override;
    bool remove(const QString &cmd, QVariantMap &map) override;
    bool get(const QString &cmd, QVariantMap &map) override;
    bool set(const QString &cmd, QVariantMap &map) override;
    bool getList(const QString &cmd, QVariantMap &keys, QList<QVariantMap> &list) override;
    bool setList(const QString &cmd, QVariantMap &keys, QList<QVariantMap> &list) override;

    bool addObserver(QObject *observer) override;

private:
    using mapHandler = bool (memApi::*)(QVariantMap &);

    bool dispatch(const char *operation, const QString &cmd, QVariantMap &map,
                  const QHash<QString, mapHandler> &handlers);

    bool createMem(QVariantMap &map);
    bool editPrms(QVariantMap &map);
    bool addCpt(QVariantMap &map);
    bool getCpt(QVariantMap &map);
    bool removeCpt(QVariantMap &map);
    bool getPrm(QVariantMap &map);
    bool setPrm(QVariantMap &map);
    bool getPreset(QVariantMap &map);
    bool setPreset(QVariantMap &map);
    bool getExbit(QVariantMap &map);
    bool setExbit(QVariantMap &map);
    bool setCfgPartial(QVariantMap &map);
    bool getPartialPreset(QVariantMap &map);
    bool setPartialPreset(QVariantMap &map);
    bool getCptPartial(QVariantMap &map);
    bool setCptPartial(QVariantMap &map);
    bool getElmPartial(QVariantMap &map);
    bool setElmPartial(QVariantMap &map);
    bool setCptSafe(QVariantMap &map);
    bool setElmSafe(QVariantMap &map);
    bool getCptPreset(QVariantMap &map);
    bool setCptPreset(QVariantMap &map);
    bool setCfgDefault(QVariantMap &map);
    bool setElmDefault(QVariantMap &map);

    bool listCpts(const QVariantMap &keys, QList<QVariantMap> &list);
    bool listElms(const QVariantMap &keys, QList<QVariantMap> &list);
    bool listPrms(const QVariantMap &keys, QList<QVariantMap> &list);

    // The component and slot a request addresses, or false.
    bool locate(const QVariantMap &map, quint32 &cpt, int &slot);
    bool readPresetRequest(const QVariantMap &map, pstContent content, pstDocument &document,
                           bool &spareSafe, bool &onlySelected);
    using presetApplier = void (componentSet::*)(const pstDocument &, bool, bool,
                                                 std::vector<prmChange> &);
    bool applyPresetRequest(const QVariantMap &map, pstContent content, presetApplier apply);

    // Calls `each` for every element position that the request's "elm",
    // "xPos" and "yPos" select (65535 or a missing position: all of them).
    template <typename Each>
    bool forElementPositions(const QVariantMap &map, Each each);

    void report(const std::vector<prmChange> &changes);
    void notifyObservers(const QString &name, const QList<QVariantMap> &list);

    bool m_created = false;
    bool m_isLink = false;
    bool m_modify = false;
    QString m_mem;
    componentSet m_components;
    QList<QPointer<QObject>> m_observers;
};
