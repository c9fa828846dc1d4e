#include <QCoreApplication>
#include <gtest/gtest.h>

// Every test program gets an application object: timers, sockets, plug-in
// loading and the program-folder lookups all need one.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
