#pragma once

#include "basedItem.h"
#include "basedMap.h"

#include <QDomElement>
#include <QList>
#include <QString>
#include <QVariantMap>

class descItem;
class deviceDescriptor;

// The names that tell one family of panel libraries from another: the
// commands the collection answers, those it asks of its branch root (which
// keeps the library files), its notifications and its list document.
struct libraryListNames
{
    QString className; // for the debug output
    QString branchName; // the branch root's, for the debug output
    QString library; // add, remove, get, rename and list the libraries
    QString store;
    QString recall;
    QString copy;
    QString paste;
    QString listData; // the list document with the files' digests
    QString init; // resets the branch's working copy
    QString clear; // deletes a library file
    QString data; // a library file's bytes
    QString digest; // a library file's digest
    QString added;
    QString deleted;
    QString listTag;
    QString entryTag;
    // Whether an id is the fixed id of one of the family's slots, exactly.
    bool (*isSlotId)(const QString &id);
};

// One library of the list: its id and its name.
class libraryEntry : public basedItem
{
public:
    libraryEntry(
        const QString &id, const QString &name, const libraryListNames &names, basedItem *owner);

    bool get(const QString &cmd, QVariantMap &map) override;
    bool set(const QString &cmd, QVariantMap &map) override;
    bool saveProject(const QString &cmd, QDomElement &parent) override;

private:
    const libraryListNames &m_names;
    QString m_id;
    QString m_name;
};

// The list of a panel family's libraries, kept in the project; each library's
// settings live in a file that the branch root writes and reads. Adding and
// pasting create a library and its file, deleting removes both; the list is
// exchanged with the device as one document that carries each file's digest.
class libraryList : public basedItem, public basedMap
{
public:
    // The largest list document taken from a request.
    static constexpr qsizetype maxListData = 8 * 1024 * 1024;

    bool add(const QString &cmd, QVariantMap &map) override;
    bool remove(const QString &cmd, QVariantMap &map) override;
    bool get(const QString &cmd, QVariantMap &map) override;
    bool set(const QString &cmd, QVariantMap &map) override;
    bool getList(const QString &cmd, QVariantMap &keys, QList<QVariantMap> &list) override;
    bool setList(const QString &cmd, QVariantMap &keys, QList<QVariantMap> &list) override;
    bool notifyUp(const QString &name, QList<QVariantMap> &list, basedItem *origin) override;
    bool saveProject(const QString &cmd, QDomElement &parent) override;
    bool loadProject(const QString &cmd, const QDomElement &element) override;

protected:
    // Without a branch root the list stays empty and refuses every file step.
    // `folder` holds the library files.
    libraryList(
        const libraryListNames &names, basedItem *branch, const QString &folder, basedItem *owner);

    // Adds the library `id`, named "Untitled", unless its file is there.
    void addDefault(const QString &id);

    // Whether the descriptor's element that `info` reads declares a non-zero
    // "num" of panels.
    using panelInfo = bool (deviceDescriptor::*)(descItem &) const;
    static bool declaresPanels(const deviceDescriptor *descriptor, panelInfo info);

private:
    // One entry of a list document that becomes a library.
    struct listedLibrary
    {
        QString id;
        QString name;
    };
    // Whether the last entry of a list document was taken, and whether every
    // one was (both true without entries).
    struct listTaken
    {
        bool last = true;
        bool every = true;
    };
    // The entries of `element` that become libraries, in document order:
    // one whose id names no file (or, from a project, no slot) or that is
    // listed before it is skipped.
    QList<listedLibrary> listedLibraries(
        const QDomElement &element, bool fromProject, listTaken &taken) const;

    bool addLibrary(QVariantMap &map);
    bool removeLibrary(QVariantMap &map);
    bool throughLookup(const QString &cmd, const QVariantMap &map);
    bool copyLibrary(const QVariantMap &map);
    bool pasteLibrary(const QVariantMap &map);
    bool listData(QVariantMap &map);
    bool setListData(const QVariantMap &map);
    // The list made of `libraries` in place of the one held.
    void takeLibraries(const QList<listedLibrary> &libraries);
    bool lookUp(QVariantMap &map);
    void notify(const QString &name, const QVariantMap &map);

    const libraryListNames &m_names;
    basedItem *m_branch;
    QString m_folder;
    QVariantMap m_copied; // the library last copied; empty until a copy succeeds
};
