#pragma once

#include "files/cvtFile.h"

// Turns the wave-player library document (root "vMemMp3Player", one "item" per
// entry with "id", "deleteKey" and Base64 "data") into the device's library
// file, one block per entry in ascending id order, and the library list that
// names the entries without their data.
class cvtFile_libraryList : public cvtFile
{
public:
    cvtFile_libraryList();

    // Both outputs change only on success.
    bool toDevice(const QByteArray &library, QByteArray &libraryFile, QByteArray &libraryList);
};
