/*
 * Defines the categories declared in the header. Every category starts with all levels enabled,
 * except the wire category, which starts at warnings and above.
 */
#include "logging.h"

Q_LOGGING_CATEGORY(lcFoundation, "qad.foundation")
Q_LOGGING_CATEGORY(lcApp, "qad.app")
Q_LOGGING_CATEGORY(lcCore, "qad.core")
Q_LOGGING_CATEGORY(lcModel, "qad.model")
Q_LOGGING_CATEGORY(lcMemory, "qad.memory")
Q_LOGGING_CATEGORY(lcDeviceLink, "qad.devicelink")
Q_LOGGING_CATEGORY(lcDeviceLinkWire, "qad.devicelink.wire", QtWarningMsg)
Q_LOGGING_CATEGORY(lcComm, "qad.comm")
Q_LOGGING_CATEGORY(lcHost, "qad.host")
Q_LOGGING_CATEGORY(lcUi, "qad.ui")
