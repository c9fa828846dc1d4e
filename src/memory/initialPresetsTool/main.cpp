// Build step: writes the initial presets named by the given descriptors into
// the output folder, from the engine and databases beside this program.
// Usage: initialPresets <output folder> <descriptor>...

#include "deviceDescriptor.h"
#include "initialPresets.h"

#include <QCoreApplication>
#include <QDebug>
#include <QStringList>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() < 3) {
        qDebug("usage: initialPresets <output folder> <descriptor>...");
        return 2;
    }
    for (const QString &path : arguments.mid(2)) {
        deviceDescriptor descriptor;
        if (!descriptor.load(path)
            || !writeInitialPresets(app.applicationDirPath(), descriptor, arguments.at(1))) {
            qDebug("initialPresets: no initial presets from %s", qUtf8Printable(path));
            return 1;
        }
    }
    return 0;
}
