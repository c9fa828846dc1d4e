#pragma once

#include "scpCollection.h"

class libVMemAdapter;

// The eight controls of a smartphone-panel page, keyed by "scpPrmIndex".
class scpPrms : public scpCollection
{
public:
    scpPrms(libVMemAdapter *adapter, basedItem *owner);
};
