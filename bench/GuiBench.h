// What the window benchmarks share: notices that stop the run (a benchmark
// that raises one measures the wrong thing), a program folder with the
// shipped display settings, and a main() that starts an offscreen
// application with the program's fonts.
#pragma once

#include "core/files/ProgramPaths.h"
#include "gui/common/Fonts.h"
#include "gui/common/Notices.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

class FailingNotices : public Notices {
public:
    // The text goes in as an argument, not as the format, so a percent sign in it is printed as it
    // is.
    void notice(QWidget*, const QString& text) override { qFatal("%s", qPrintable(text)); }
    // qFatal does not return, so no answer has to be given.
    bool confirm(QWidget*, const QString& text, bool) override { qFatal("%s", qPrintable(text)); }
};

// The program folder dir with the display settings the program ships, so
// that a window there is laid out and sized as an installed program's.
inline ProgramPaths programWithShippedSettings(const QTemporaryDir& dir)
{
    QDir(dir.path()).mkpath(QStringLiteral("data"));
    QFile::copy(QStringLiteral(QUIZDRAW_SOURCE_DIR "/data/字号大小.ini"), dir.filePath(QStringLiteral("data/字号大小.ini")));
    return ProgramPaths::at(dir.path(), dir.path());
}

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
