#pragma once

#include <QDomElement>
#include <QMap>
#include <QString>
#include <QVariantMap>

class vMemMP3Player;

// The song presets of a panel library, kept as items of the player library
// but known to the library by UIDs of their own: a library file must not
// depend on one project's item numbers, and the same library is copied,
// pasted and recalled many times. The references (UID → item number) travel
// in the library files as "cptLib" elements.
//
// The adapter takes no lock: every call into the player library takes and
// releases the virtual memory's lock itself, so a caller must not hold it.
class libVMemAdapter
{
public:
    // `player` may be null; every operation that needs it then fails.
    explicit libVMemAdapter(vMemMP3Player *player);
    virtual ~libVMemAdapter();

    libVMemAdapter(const libVMemAdapter &) = delete;
    libVMemAdapter &operator=(const libVMemAdapter &) = delete;

    bool storePreset(QString &uid, const QString &owner, const QVariantMap &settings);
    bool recallPreset(QVariantMap &settings, const QString &uid);
    bool deletePresets(const QString &owner, const QString &uid);

    bool fetchCptLibs(const QDomElement &library);
    bool writeCptLibs(QDomElement &library) const;

    // The copy buffer maps each UID to its item's preset bytes.
    bool copyCptLibs(QVariantMap &buffer, const QDomElement &library);
    // All or nothing: when one store fails, the items already stored are
    // deleted again and no "cptLib" is appended.
    bool pasteCptLibs(QDomElement &library, const QString &owner, const QVariantMap &buffer);

private:
    void dropReferenceTo(const QString &number);

    vMemMP3Player *m_player;
    QMap<QString, QString> m_references;
};
