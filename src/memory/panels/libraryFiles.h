#pragma once

#include <QDomDocument>
#include <QString>
#include <QVariantMap>

class basedItem;
class libVMemAdapter;

// The names that tell one family of panel library files from another.
struct libraryFileNames
{
    QString root; // the document root, holding the settings then the presets
    QString settings; // the element the settings branch writes and reads back
    QString presets; // the element of the component-preset references
    QString songOwner; // the player-library owner of pasted song presets
    QString storeCmd; // what the settings branch saves its element for
    QString recallCmd; // what it loads that element back for
    QString clearCmd; // deletes a library file
    QString copyCmd;
    QString pasteCmd;
    QString dataCmd; // a library file's raw bytes
    QString resetCmd; // when set, brings the settings back to defaults before a recall
};

// One library file per library id, in one folder: the working copy of a
// panel branch is stored into it and recalled from it, a library is copied
// into a buffer and pasted into another file, and the device reads and writes
// the raw bytes. Every id passes the file-name rule before it forms a path,
// so a refused id touches no file.
class libraryFiles
{
public:
    // Files larger than this are neither taken from a request nor read.
    static constexpr qsizetype maxData = 8 * 1024 * 1024;

    // `settings` saves and loads the settings element; neither it nor the
    // adapter is owned.
    libraryFiles(const QString &folder, const libraryFileNames &names, basedItem *settings,
        libVMemAdapter *adapter);

    bool store(const QVariantMap &map);
    bool recall(const QVariantMap &map);
    bool clear(const QVariantMap &map);
    bool copy(const QVariantMap &map);
    bool paste(const QVariantMap &map);

    // The set request's file step, by the names' commands; null for none.
    using step = bool (libraryFiles::*)(const QVariantMap &);
    step setStep(const QString &cmd) const;

    bool writeData(const QVariantMap &map);
    bool readData(QVariantMap &map);
    bool digest(QVariantMap &map);

private:
    bool pathOf(QString &path, const QVariantMap &map) const;
    bool readDocument(QDomDocument &document, const QString &path) const;
    bool copyFrom(const QDomElement &root);
    void clearCopy();

    QString m_folder;
    libraryFileNames m_names;
    basedItem *m_settings;
    libVMemAdapter *m_adapter;
    QDomDocument m_copied; // root = the copied settings element; empty until a copy
    QVariantMap m_copiedPresets; // source UID -> preset bytes
};
