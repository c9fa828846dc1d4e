#pragma once

#include <QByteArray>
#include <QDomDocument>
#include <QDomElement>
#include <QString>

class device;

// The project's frame "marshaller.xml" in the device folder: a root
// "marshaller" carrying the edit flag, with the device root's element below
// it. The project-modified flag is never stored.
//
// The device folder is ours alone: a save or a load finds in it only real
// folders and regular files, or it refuses before anything is written or
// read, so nothing leaves through a link and no reader waits on a FIFO.
class projectFile
{
public:
    explicit projectFile(const QString &deviceFolder);

    // Lets the model append its elements and replaces the file whole; false,
    // with the file as it was, when the folder is refused or the model or the
    // write fails.
    bool save(device &model, bool editFlag) const;

    // The whole file; false when the folder is refused, or the file is
    // missing, not a regular file or over the read cap.
    bool read(QByteArray &bytes) const;

    // The root of a parsed frame; null for a document of another kind.
    static QDomElement frameRoot(const QDomDocument &document);

    // "false", "0" and the empty text read as false, any other text as true;
    // an absent attribute as false.
    static bool editFlagOf(const QDomElement &root);

private:
    bool isPlainFolder(const char *method) const;

    QString m_folder;
    QString m_path;
};
