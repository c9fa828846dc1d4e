#pragma once

#include <QObject>
#include <QString>

#include <memory>

class descItem;
class deviceDescriptor;

// The initial presets that the descriptors name per memory ("initialize"):
// the engine's own defaults of each memory, built with the components the
// descriptor lists. The build writes them beside the descriptors it stages,
// so they follow the engine and the databases instead of being kept as bytes.

// A fresh engine memory `memId` from the plug-ins of `programFolder`, holding
// the "Cpt" children of the "Mem" record `mem` in key order, as the memory
// builder adds them. Null on any failure.
std::unique_ptr<QObject> createDefaultMemory(
    const QString &programFolder, const QString &memId, const descItem &mem);

// Writes "<initialize>.pst" into `folder` for every "Mem" of `descriptor`
// that names one. False at the first memory that cannot be built or written;
// a name the name rule refuses becomes no path and fails the write.
bool writeInitialPresets(
    const QString &programFolder, const deviceDescriptor &descriptor, const QString &folder);
