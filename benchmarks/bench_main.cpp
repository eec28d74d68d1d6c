// The benchmark binary's entry point: a widget application on the offscreen platform.

#include <QApplication>

#include <benchmark/benchmark.h>

#include <malloc.h>

int main(int argc, char **argv)
{
    // Keep freed memory in the process, as a long-running editor's heap does, so that iterations do
    // not pay the kernel for fresh pages; every benchmark and its floor are measured alike.
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
