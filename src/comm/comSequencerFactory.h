#pragma once

#include "comSequencer.h"
#include "requestCodes.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

// Decides which long operation serves a request, and whether it runs bare
// (on whatever connection exists) or inside the connection frame. One row per
// (kind, name); a row without a maker sends its request to the device link
// as it is. Tests may set a row's operation.
class comSequencerFactory
{
public:
    using maker = std::function<std::unique_ptr<comSequencer>(comManager *manager)>;
    enum class frame { bare, wrapped };

    struct row
    {
        requestKind kind;
        const char *name;
        frame runs;
        maker make;
    };

    comSequencerFactory();

    // False for a (kind, name) without a row. Names are compared exactly.
    bool setOperation(requestKind kind, const QString &name, maker make);
    std::unique_ptr<comSequencer> createComSequencer(
        requestKind kind, const QString &name, comManager *manager) const;
    // Whether a long operation serves the request.
    bool hasOperation(requestKind kind, const QString &name) const;

private:
    std::vector<row> m_rows;
};
