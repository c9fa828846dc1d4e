#pragma once

#include "files/cvtFile.h"

#include <QDomDocument>
#include <QDomElement>

// The root of a venue configuration document, or a null element when the
// bytes are empty, do not parse or have another root.
QDomElement configurationRoot(const QByteArray &bytes, QDomDocument &document);

// Reader of the device's restore file, which holds the venue configuration
// document the editor last sent: the venue's number and name, a copy of the
// file, or the document reduced to its devices and their units.
class cvtFile_restore : public cvtFile
{
public:
    cvtFile_restore();
    ~cvtFile_restore() override;

    // Sets "no" and "name"; other keys of the map stay.
    static bool venueInfo(QVariantMap &info, const QByteArray &restoreFile);

    // The reduced document; the output is untouched on failure.
    bool convert(const QByteArray &in, QByteArray &out) override;
    // A copy of the input; the output is untouched for empty input.
    bool passThrough(const QByteArray &in, QByteArray &out) override;
};
