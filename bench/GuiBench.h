// What the window benchmarks share: notices that stop the run (a benchmark
// that raises one measures the wrong thing) and a main() that starts an
// offscreen application with the program's fonts.
#pragma once

#include "gui/Fonts.h"
#include "gui/Notices.h"

#include <QApplication>
#include <benchmark/benchmark.h>

// Passed wherever a window expects Notices, so an unexpected message ends the process with its
// text instead of letting the timing go on.
class FailingNotices : public Notices {
public:
    // The text goes in as an argument, not as the format, so a percent sign in it is printed as it
    // is.
    void notice(QWidget*, const QString& text) override { qFatal("%s", qPrintable(text)); }
    // qFatal does not return, so no answer has to be given.
    bool confirm(QWidget*, const QString& text, bool) override { qFatal("%s", qPrintable(text)); }
};

// Expand once per program, at file scope. The platform is set first because QApplication reads it
// while being constructed, and the fonts need the application to exist. Qt takes its own options
// out of argv before the benchmark library parses the rest.
#define QUIZDRAW_GUI_BENCHMARK_MAIN()                                                                                            \
    int main(int argc, char** argv)                                                                                              \
    {                                                                                                                            \
        qputenv("QT_QPA_PLATFORM", "offscreen");                                                                                 \
        QApplication app(argc, argv);                                                                                            \
        installChineseFonts();                                                                                                   \
        benchmark::Initialize(&argc, argv);                                                                                      \
        benchmark::RunSpecifiedBenchmarks();                                                                                     \
        benchmark::Shutdown();                                                                                                   \
        return 0;                                                                                                                \
    }
