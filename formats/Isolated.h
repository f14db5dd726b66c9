// Reading a file with a library that a damaged file can make read past its
// buffers, loop or allocate without end: the reading runs in a child process
// with limits on its CPU time and memory and a deadline on the wait, so that
// such a file costs the child, never the tool or the program.
#pragma once

#include "formats/ImportControl.h"
#include "formats/SourceTable.h"

#include <QByteArray>
#include <QDataStream>
#include <algorithm>
#include <functional>

// The records' trip from the child. Found by argument lookup, so at file
// scope rather than in a namespace.
QDataStream& operator<<(QDataStream& out, const SourceCell& cell);
QDataStream& operator>>(QDataStream& in, SourceCell& cell);
QDataStream& operator<<(QDataStream& out, const SourceRecord& record);
QDataStream& operator>>(QDataStream& in, SourceRecord& record);

// The child's side: what it found goes to the parent as typed frames.
class FrameWriter {
public:
    explicit FrameWriter(std::function<bool(const QByteArray&)> deliver)
        : deliver_(std::move(deliver))
    {
    }
    // False when the frame could not be handed on (the parent stopped
    // listening); the reading should then stop.
    bool send(quint8 type, const std::function<void(QDataStream&)>& fill = {}) const;

private:
    std::function<bool(const QByteArray&)> deliver_;
};

// What the parent makes of one frame.
enum class FrameVerdict {
    More,    // read on
    Done,    // the child said it finished
    Failed,  // the child said why the file cannot be read; the reader keeps the message
    Stop,    // the reader does not want more (the sink stopped it)
    Garbled, // the frame makes no sense
};

// How an isolated reading ended.
enum class IsolatedEnd {
    Done,
    Failed,
    Stopped,
    Cancelled,
    TooSlow,   // past the deadline or out of CPU time
    TooLarge,  // out of its memory allowance
    Damaged,   // the child died or talked nonsense
    NoProcess, // no child could be started
};

struct IsolatedLimits {
    qint64 deadlineMs = 0;
    // Address space the child may take beyond what it has at the fork.
    qint64 memory = 0;

    // Rounded up, as messages give it.
    qint64 seconds() const { return std::max<qint64>(1, (deadlineMs + 999) / 1000); }
    qint64 memoryMb() const { return std::max<qint64>(1, memory >> 20); }
};

// The limits for reading the file at path: ten seconds and one more per MB,
// and 256 MB (plus memoryPerByte for each byte of a library that holds the
// whole file), far more than reading a question table takes and far less
// than a damaged file's runaway reading would use; control may set others.
IsolatedLimits isolatedLimits(const QString& path, const ImportControl& control, qint64 memoryPerByte = 0);

// The frames a reader's child sends about a table: the table names, the
// header, each record, why the file cannot be read, the end.
enum class TableFrame : quint8 { Names = 1, Header, Record, Failure, Done };

// A table's frames as the reader's child sends them. False when the parent
// stopped listening.
bool sendHeader(const FrameWriter& writer, const QString& place, const QList<SourceCell>& header, qint64 rows);
bool sendRecord(const FrameWriter& writer, const SourceRecord& record);
bool sendFailure(const FrameWriter& writer, const QString& error);
bool sendDone(const FrameWriter& writer);

// Takes a Header, Record, Failure or Done frame into table (the place and
// the record count the file claims included), the child's message into
// *failure. A record that accept refuses ends the reading as Failed; accept
// sets *failure then.
FrameVerdict receiveTableFrame(quint8 type, QDataStream& in, SourceTable* table, QString* failure,
                               const std::function<bool(const SourceRecord&)>& accept = {});

// Runs child in a forked process under limits; every frame it sends comes to
// frame here, in order. The child's own stdout and stderr (a library's hex
// dumps and warnings) are drained and kept out of the program's messages
// (shown with QUIZDRAW_DEBUG set). However it ends, the child is killed and
// reaped before this returns. Where there is no fork, child runs here.
IsolatedEnd runIsolated(const IsolatedLimits& limits, const ImportControl& control,
                        const std::function<void(const FrameWriter&)>& child,
                        const std::function<FrameVerdict(quint8 type, QDataStream& in)>& frame);

// For the fuzzers, which must fail when a child crashes: childStarted runs
// first thing in every child, and childCrashed in the parent for a child
// that ended other than cleanly (a signal, or a sanitizer's exit status),
// with its wait status and the start of what it wrote on stderr, where a
// sanitizer's report is. A child killed (SIGKILL: the deadline, a cancel, the
// reading stopped), out of CPU time or out of its memory allowance is no
// crash and is not passed on. Set once,
// before any reading; nothing is called where there is no fork.
struct IsolatedChildWatch {
    void (*childStarted)() = nullptr;
    void (*childCrashed)(int status, const QByteArray& report) = nullptr;
};
void watchIsolatedChildren(const IsolatedChildWatch& watch);

// What a reader tells a presenter to do with a file it stopped reading.
struct IsolatedAdvice {
    QString damaged;  // the whole message for a file the library could not get through
    QString tooSlow;  // what to do, after the message that the reading took too long
    QString tooLarge; // what to do, after the message that it took too much memory
};

// True when the reading finished; otherwise *error says why: childError
// when the child said so, nothing when the reader's table stopped it.
bool isolatedResult(IsolatedEnd end, const IsolatedLimits& limits, const QString& path, const QString& childError,
                    const IsolatedAdvice& advice, QString* error);
