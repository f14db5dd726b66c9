#include "formats/Isolated.h"

#include <QDataStream>
#include <QIODevice>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

// Found by argument lookup, so at file scope rather than in a namespace.
static QDataStream& operator<<(QDataStream& out, const SourceCell& cell)
{
    return out << int(cell.kind) << cell.text << cell.boolean;
}

static QDataStream& operator>>(QDataStream& in, SourceCell& cell)
{
    int kind = 0;
    in >> kind >> cell.text >> cell.boolean;
    cell.kind = kind == int(SourceCell::Kind::Text) ? SourceCell::Kind::Text
        : kind == int(SourceCell::Kind::Boolean)    ? SourceCell::Kind::Boolean
                                                    : SourceCell::Kind::Empty;
    return in;
}

static QDataStream& operator<<(QDataStream& out, const SourceRecord& record)
{
    return out << record.location << record.cells << record.strayColumn << record.strayText;
}

static QDataStream& operator>>(QDataStream& in, SourceRecord& record)
{
    return in >> record.location >> record.cells >> record.strayColumn >> record.strayText;
}

bool runIsolated(const std::function<QByteArray()>& work, QByteArray* result)
{
#ifdef Q_OS_UNIX
    int fds[2];
    if (pipe(fds) != 0) {
        *result = work();
        return true;
    }
    const pid_t child = fork();
    if (child < 0) {
        close(fds[0]);
        close(fds[1]);
        *result = work();
        return true;
    }
    if (child == 0) {
        close(fds[0]);
        // Libraries report problems on stderr; the reader's message says it better.
        const int devNull = open("/dev/null", O_WRONLY);
        if (devNull >= 0)
            dup2(devNull, STDERR_FILENO);
        const QByteArray bytes = work();
        const char* p = bytes.constData();
        qsizetype left = bytes.size();
        while (left > 0) {
            const ssize_t n = write(fds[1], p, size_t(left));
            if (n <= 0)
                _exit(1);
            p += n;
            left -= n;
        }
        _exit(0);
    }
    close(fds[1]);
    result->clear();
    char chunk[65536];
    for (;;) {
        const ssize_t n = read(fds[0], chunk, sizeof chunk);
        if (n > 0) {
            result->append(chunk, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break;
    }
    close(fds[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
#else
    *result = work();
    return true;
#endif
}

QByteArray serializeTableReply(bool ok, const QString& error, const SourceTable& table)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << ok << error << table.filePath << table.place << table.locationUnit << table.header << table.records;
    return bytes;
}

bool deserializeTableReply(const QByteArray& bytes, bool* ok, QString* error, SourceTable* table)
{
    QDataStream in(bytes);
    in >> *ok >> *error >> table->filePath >> table->place >> table->locationUnit >> table->header >> table->records;
    return in.status() == QDataStream::Ok;
}
