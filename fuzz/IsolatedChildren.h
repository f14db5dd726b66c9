// For a fuzzer whose reader runs a library in a child process (see
// formats/Isolated.h): a child that crashes fails the run, as a crash in the
// fuzzer's own process does. Without this the child's sanitizer wrote a
// crash file and died, the reader reported a damaged file, and the run went
// on and ended with status 0 whatever it had found.
//
// The one exception is a fault inside the library itself, a known one of the
// Debian package the program uses, which our calls cannot avoid: that is
// what the child is for, and the reader already turns it into a message
// about a damaged file. fuzz/corpus/<format>.md lists each such input kept
// in the corpus, what the sanitizer said about it and why it is accepted.
#pragma once

#include "formats/Isolated.h"

#include <QByteArray>
#include <QList>
#include <QRegularExpression>

#include <cstdio>
#include <cstdlib>
#include <sanitizer/common_interface_defs.h>
#include <sys/wait.h>

namespace isolated_children {

// The frames of the first stack in a sanitizer's report, in order: the
// frame where it went wrong first.
inline QList<QByteArray> firstStack(const QByteArray& report)
{
    static const QRegularExpression frame(QStringLiteral("^\\s*#(\\d+) 0x[0-9a-f]+ (.*)$"));
    QList<QByteArray> frames;
    for (const QByteArray& line : report.split('\n')) {
        const QRegularExpressionMatch match = frame.match(QString::fromUtf8(line));
        if (!match.hasMatch()) {
            if (!frames.isEmpty())
                break;
            continue;
        }
        if (match.captured(1) == QStringLiteral("0") && !frames.isEmpty())
            break;
        frames << match.captured(2).toUtf8();
    }
    return frames;
}

// Frames of the sanitizers, of libFuzzer and of the C library (iconv's
// converters among them): they say where a fault was caught, not whose it is.
inline bool runtimeFrame(const QByteArray& frame)
{
    for (const char* mark : {"__interceptor_", "__asan", "__sanitizer", "__ubsan", "sanitizer_common", "compiler-rt",
                             "/asan/", "/ubsan/", "fuzzer::", "/libc.so", "/libc-", "ld-linux", "/gconv/"})
        if (frame.contains(mark))
            return true;
    return false;
}

// Whether the fault is the library's: the first frame past the runtime's
// is in libname (e.g. "libfreexl.so").
inline bool faultInLibrary(const QByteArray& report, const char* libname)
{
    for (const QByteArray& frame : firstStack(report)) {
        if (runtimeFrame(frame))
            continue;
        return frame.contains(libname);
    }
    return false;
}

// The library whose own faults are accepted; set by the fuzzer.
inline const char*& acceptedLibrary()
{
    static const char* name = nullptr;
    return name;
}

inline void childStarted()
{
    // The child's verdict is the parent's to give: no crash file of its own,
    // the sanitizer's report on stderr and its exit status are enough. To
    // collect the library's own faults for a look, set
    // QUIZDRAW_FUZZ_KEEP_CHILD_CRASHES: each child that crashes then saves
    // its input as a crash file, as libFuzzer does by itself.
    if (!qEnvironmentVariableIsSet("QUIZDRAW_FUZZ_KEEP_CHILD_CRASHES"))
        __sanitizer_set_death_callback(nullptr);
    // For the test that proves a crashing child fails the run.
    if (qEnvironmentVariableIsSet("QUIZDRAW_FUZZ_CRASH_CHILD")) {
        volatile int* nowhere = nullptr;
        *nowhere = 1;
    }
}

inline void childCrashed(int status, const QByteArray& report)
{
    if (acceptedLibrary() && faultInLibrary(report, acceptedLibrary()))
        return;
    std::fprintf(stderr, "%s\n==== the reader's child process crashed (%s %d); its report is above ====\n",
                 report.constData(), WIFSIGNALED(status) ? "signal" : "exit status",
                 WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status));
    // libFuzzer takes the abort as this input's crash: the run fails and the
    // input is saved as a crash file.
    std::abort();
}

// Called from LLVMFuzzerInitialize. library: whose own faults are accepted, or null for none.
inline void failOnCrashingChildren(const char* library)
{
    acceptedLibrary() = library;
    watchIsolatedChildren({&childStarted, &childCrashed});
}

} // namespace isolated_children
