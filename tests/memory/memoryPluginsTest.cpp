/*
 * Tests of the plugin path helpers: Windows-style library names map to Linux shared libraries
 * under a base folder. databasePluginPath yields a path only for names it accepts and leaves the
 * output untouched otherwise. Loading a library that does not exist gives a null object.
 */
#include "memoryPlugins.h"

#include <QFile>

#include <gtest/gtest.h>

TEST(memoryPlugins, platformNamesMapToLinuxLibraries)
{
    // A .dll name gains a lib prefix and a .so suffix in its own folder, e.g. SpeakerProcessor.dll
    // becomes libSpeakerProcessor.so.
    EXPECT_EQ(enginePluginPath("/opt/qad"), "/opt/qad/memoryAPI/libmemAPI.so");
    EXPECT_EQ(platformLibraryPath("/opt/qad", "memoryAPI/database/SpeakerProcessor.dll"),
              "/opt/qad/memoryAPI/database/libSpeakerProcessor.so");
    QString path;
    ASSERT_TRUE(databasePluginPath("/opt/qad", "RV3P", path));
    EXPECT_EQ(path, "/opt/qad/memoryAPI/database/libRV3P.so");
}

TEST(memoryPlugins, descriptorCannotChooseOtherCode)
{
    // The rejected names are parent paths, subfolders, names with a suffix, lower case, empty,
    // absolute, and the engine library's own name.
    for (const char *file : {"../x", "../../memoryAPI/memAPI", "sub/QAD2470", "QAD2470.dll", "qad2470",
                             "", "/tmp/evil", "..", "memAPI"}) {
        QString path = "untouched";
        EXPECT_FALSE(databasePluginPath("/opt/qad", file, path)) << file;
        EXPECT_EQ(path, "untouched");
    }
}

TEST(memoryPlugins, missingPluginGivesNoObject)
{
    EXPECT_EQ(loadPluginObject("/nonexistent/memoryAPI/libmemAPI.so"), nullptr);
}
