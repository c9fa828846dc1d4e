#pragma once

#include "scpCollection.h"

class libVMemAdapter;

// The four pages of the working smartphone panel, keyed by "scpPage".
class scpPages : public scpCollection
{
public:
    scpPages(libVMemAdapter *adapter, basedItem *owner);
};
