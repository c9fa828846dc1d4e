#pragma once

#include "descItem.h"
#include "xmlHelpers.h"

#include <QDomDocument>
#include <QString>
#include <QStringList>

// Element kinds: the small integers by which code names a descriptor element
// type and, through deviceDescAttrName, spells its attribute names.
namespace descKind {
enum : int {
    Dev = 0,
    Mem = 2,
    Cpt = 3,
    Safe = 4,
    Gpi = 5,
    Pnl = 6,
    Scp = 7,
    Slot = 9,
    Scns = 10,
    Dca = 12,
    DcaLink = 14, // no element of its own: looked up as Dca
    CptProc = 16,
    FirmUpdateDesc = 18,
    FirmProg = 19,
    FirmCpt = 20,
    FirmFile = 21,
};
}

// The attribute name at `index` of a kind's list; "" for any other kind or index.
QString deviceDescAttrName(int kind, int index);
int deviceDescAttrCount(int kind);
QStringList deviceDescAttrNames(int kind);

// The editor's description of one device model (".dev"), also used for the
// firmware description "FirmUpdate.xml". Filled once by load, read-only after.
class deviceDescriptor : public QDomDocument
{
public:
    // Scene indexes run from 0 to 254; 255 names no scene.
    static constexpr quint32 maxSceneCount = 255;

    deviceDescriptor() = default;
    virtual ~deviceDescriptor();

    // Plain or scrambled: bytes that unscramble are parsed unscrambled, other
    // bytes as read. An unreadable file leaves the document as it was; an
    // unparsable one leaves it empty.
    bool load(const QString &path);

    // Empties `attributes`, then stores every attribute name of the kind with
    // the element's value ("" where it lacks one). False, map empty, for a kind
    // without attribute names.
    bool collectAttributes(int kind, const QDomElement &element, attributeMap &attributes) const;

    // The named attribute ("" when absent) of the element the kind's lookup rule
    // selects with the keys; false, `value` untouched, when there is none.
    bool getAttribute(int kind, const QString &name, QString &value,
        const QString &firstKey = QString(), const QString &secondKey = QString()) const;

    // The list queries. Each empties `item` first; a false result leaves it empty.
    bool getMems(descItem &item) const;
    bool getMemCpts(const QString &memId, descItem &item) const;
    bool getGlobalSafes(descItem &item) const;
    bool getCptProtect(descItem &item) const;
    bool getGpiInfo(descItem &item) const;
    bool getPnlInfo(descItem &item) const;
    bool getScpInfo(descItem &item) const;
    bool getSceneInfo(descItem &item) const;
    // The "num" of "Scns" as an unsigned decimal number, a larger count taken
    // as maxSceneCount so that a damaged file cannot size a table past what
    // scene numbers reach. False, `count` 0, without "Scns" or a number.
    bool getSceneCount(quint32 &count) const;
    bool getFirmUpdateProgFiles(const QString &model, descItem &item) const;
    bool getFirmUpdateCptFiles(const QString &model, descItem &item) const;

private:
    QDomElement lookup(int kind, const QString &firstKey, const QString &secondKey) const;
    QDomElement firstWith(const QString &tag, const QString &attribute, const QString &key) const;
    bool singleElementInfo(int kind, const QString &tag, descItem &item) const;
    bool firmUpdateFiles(const QString &model, const QString &groupTag, descItem &item) const;
    void fileComponents(const QDomElement &mem, descItem &item) const;
};
