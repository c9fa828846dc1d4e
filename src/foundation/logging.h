#pragma once

#include <QLoggingCategory>

// One category per subsystem for the debug lines; QT_LOGGING_RULES turns
// them off ("qad.*.debug=false") or on. The wire category carries dumps of
// the device traffic and is off unless "qad.devicelink.wire.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcFoundation)
Q_DECLARE_LOGGING_CATEGORY(lcApp)
Q_DECLARE_LOGGING_CATEGORY(lcCore)
Q_DECLARE_LOGGING_CATEGORY(lcModel)
Q_DECLARE_LOGGING_CATEGORY(lcMemory)
Q_DECLARE_LOGGING_CATEGORY(lcDeviceLink)
Q_DECLARE_LOGGING_CATEGORY(lcDeviceLinkWire)
Q_DECLARE_LOGGING_CATEGORY(lcComm)
Q_DECLARE_LOGGING_CATEGORY(lcHost)
Q_DECLARE_LOGGING_CATEGORY(lcUi)
