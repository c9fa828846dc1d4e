#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>

// Maps the editor's named view items to parameter-memory addresses. It reads
// the parameter memory only through its four signals, which the host link
// answers inside the emitting call, so the out-arguments are filled when an
// emission returns.
//
// The view-item tables are not read yet: load() accepts every device model.
class Abstractor : public QObject
{
    Q_OBJECT
public:
    explicit Abstractor(QObject *parent = nullptr);

    // Reads the tables for `devModel` from the external-file folder.
    bool load(const QString &devModel, const QString &extFileDir);

signals:
    void signalGetMemApiPrmData(QVariantMap &map);
    void signalGetMemApiElmData(QList<QVariantMap> &list, const QVariantMap &key);
    void signalGetMemApiCptData(QList<QVariantMap> &list, const QVariantMap &key);
    void signalGetMemApiMemData(QList<QVariantMap> &list);
};
