#pragma once

#include "libraryList.h"

class deviceDescriptor;
class scp;

// A smartphone-panel library holds nothing of its own beyond its id and name.
using scpLib = libraryEntry;

// The smartphone-panel libraries. A device with smartphone panels always has
// one: the library of slot 0 is made when its file is not there yet.
class scpLibs : public libraryList
{
public:
    // `branch` keeps the library files; null leaves the list empty.
    scpLibs(deviceDescriptor *descriptor, scp *branch, basedItem *owner);
};
