#pragma once

#include "comSequencer.h"

#include <QHash>
#include <QPair>
#include <QString>

#include <functional>
#include <memory>

// Decides which long operation serves a request kind and command name, and
// whether it runs bare (on whatever connection exists) or inside the
// connection frame. The table is fixed; the operation classes are set into
// it by name, and a request whose operation is not set gets none.
class comSequencerFactory
{
public:
    using maker = std::function<std::unique_ptr<comSequencer>(comManager *manager)>;

    // Names are compared exactly; false for a (kind, name) not in the table.
    bool setOperation(int kind, const QString &name, maker make);
    std::unique_ptr<comSequencer> createComSequencer(
        int kind, const QString &name, comManager *manager) const;

    // 1 bare, 2 wrapped in the connection frame, 0 not in the table.
    static int tableEntry(int kind, const QString &name);

private:
    QHash<QPair<int, QString>, maker> m_makers;
};
