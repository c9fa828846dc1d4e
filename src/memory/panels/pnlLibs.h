#pragma once

#include "libraryList.h"

class deviceDescriptor;
class pnl;

// A wall-panel library holds nothing of its own beyond its id and name.
using pnlLib = libraryEntry;

// The wall-panel libraries. A device with wall panels always has one: the
// library of slot 0 is made when its file is not there yet.
class pnlLibs : public libraryList
{
public:
    // `branch` keeps the library files; null leaves the list empty.
    pnlLibs(deviceDescriptor *descriptor, pnl *branch, basedItem *owner);
};
