#include <QCoreApplication>

#include <benchmark/benchmark.h>

// The main of a benchmark whose code needs a Qt application (plug-ins,
// sockets, timers).
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
