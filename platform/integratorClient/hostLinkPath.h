#pragma once

#include <QString>

// Where the editor's side listens for the link of one port:
// "<runtime dir>/ostrel-hostlink/<port>.sock", the runtime dir being
// $XDG_RUNTIME_DIR or, when that is unset or empty, "/tmp/runtime-<user name>".
QString hostLinkSocketPath(int port);
