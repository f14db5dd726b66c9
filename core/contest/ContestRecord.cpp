#include "core/contest/ContestRecord.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#ifdef Q_OS_WIN
#include <algorithm>
#include <qt_windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

const char kByteOrderMark[] = "\xEF\xBB\xBF";

QString csvField(QString text)
{
    if (text.contains(u',') || text.contains(u'"') || text.contains(u'\n') || text.contains(u'\r') || text.startsWith(u' ')
        || text.endsWith(u' '))
        return u'"' + text.replace(u'"', QStringLiteral("\"\"")) + u'"';
    return text;
}

// A field a spreadsheet would take for a formula (= + - @, or a tab) gets
// an apostrophe in front: the record is made to be opened in one, and a
// stem from an imported bank must not run there as a formula. It also keeps
// a stem such as "-5 的绝对值" from showing as an error.
QString asText(const QString& text)
{
    if (!text.isEmpty() && QStringView(u"=+-@\t").contains(text.front()))
        return u'\'' + text;
    return text;
}

// The first count characters as a reader counts them: a character outside
// the Basic Multilingual Plane is one, and never cut in half.
QString firstCharacters(const QString& text, int count)
{
    const QList<uint> characters = text.toUcs4();
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(characters.constData()),
                             std::min<qsizetype>(count, characters.size()));
}

QString oneLine(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    text.replace(u'\r', u' ');
    text.replace(u'\n', u' ');
    return text;
}

// The one place that turns fields into a line, the header's as well as an entry's.
QByteArray csvLine(const QStringList& fields)
{
    QStringList quoted;
    for (const QString& field : fields)
        quoted << csvField(field);
    return quoted.join(u',').toUtf8() + "\r\n";
}

} // namespace

QString contestRecordTime(const QDateTime& time)
{
    return time.toOffsetFromUtc(time.offsetFromUtc()).toString(Qt::ISODate);
}

QString contestRecordShownTime(const QString& journalTime)
{
    const QDateTime time = QDateTime::fromString(journalTime, Qt::ISODate);
    // A time the journal did not write itself is shown as it stands rather than lost.
    return time.isValid() ? time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : journalTime;
}

QByteArray contestRecordLineKey(const QByteArray& line)
{
    // Up to the 队伍 column: the 7th comma outside quotes ends it.
    QByteArray key = line;
    bool quoted = false;
    int commas = 0;
    for (qsizetype i = 0; i < key.size(); ++i) {
        if (key.at(i) == '"')
            quoted = !quoted;
        else if (key.at(i) == ',' && !quoted && ++commas == 7) {
            key.truncate(i);
            break;
        }
    }
    const qsizetype comma = key.indexOf(',');
    const QByteArray time = key.left(comma);
    if (comma < 0 || !time.contains('T'))
        return key;
    return contestRecordShownTime(QString::fromLatin1(time)).toUtf8() + key.mid(comma);
}

QByteArray contestRecordHeader()
{
    return csvLine({QStringLiteral("时间"), QStringLiteral("动作"), QStringLiteral("组别"), QStringLiteral("题号"),
                    QStringLiteral("题型"), QStringLiteral("题干")});
}

namespace {

#ifdef Q_OS_WIN

bool writeWhole(HANDLE file, const QByteArray& bytes)
{
    const char* at = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        DWORD written = 0;
        if (!WriteFile(file, at, DWORD(std::min<qsizetype>(left, 1 << 30)), &written, nullptr) || written == 0)
            return false;
        at += written;
        left -= written;
    }
    return true;
}

// The record on Windows: no owner-only mode there; the file takes its
// folder's access list, which in the user's profile admits only the user,
// the administrators and the system. No folder flush either: NTFS journals
// the new name, and FlushFileBuffers on the file makes it durable with it.
bool appendLine(const QString& path, const QByteArray& line, QString* reason)
{
    // Kept in a variable of its own: the name must outlive the call that opens it.
    const QString nativePath = QDir::toNativeSeparators(path);
    const auto name = reinterpret_cast<const wchar_t*>(nativePath.utf16());
    // Readers (a spreadsheet showing the record) may look on; no second writer.
    HANDLE file = CreateFileW(name, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        *reason = qt_error_string(int(GetLastError()));
        return false;
    }
    LARGE_INTEGER before{};
    LARGE_INTEGER zero{};
    if (!GetFileSizeEx(file, &before) || !SetFilePointerEx(file, zero, nullptr, FILE_END)) {
        *reason = qt_error_string(int(GetLastError()));
        CloseHandle(file);
        return false;
    }
    // An empty file (new, or left empty by a failed first write) gets the
    // mark and the header; a presenter's file without them keeps its bytes.
    const QByteArray bytes = before.QuadPart == 0 ? QByteArray(kByteOrderMark) + contestRecordHeader() + line : line;
    // WriteFile only fills the cache; the flush is where a full disk or a
    // failing stick shows.
    if (!writeWhole(file, bytes) || !FlushFileBuffers(file)) {
        *reason = qt_error_string(int(GetLastError()));
        // Half a line would join the next one into a line no spreadsheet reads right.
        if (SetFilePointerEx(file, before, nullptr, FILE_BEGIN) && SetEndOfFile(file))
            FlushFileBuffers(file);
        CloseHandle(file);
        return false;
    }
    if (!CloseHandle(file)) {
        *reason = qt_error_string(int(GetLastError()));
        return false;
    }
    return true;
}

#else

QString systemReason(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

bool writeWhole(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

bool appendLine(const QString& path, const QByteArray& line, QString* reason)
{
    auto fail = [&](int code) {
        *reason = systemReason(code);
        return false;
    };
    const QByteArray name = QFile::encodeName(path);
    bool created = true;
    // The record tells who was asked what: private to its owner from the start.
    int fd = ::open(name.constData(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0 && errno == EEXIST) {
        created = false;
        fd = ::open(name.constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
    }
    if (fd < 0)
        return fail(errno);
    struct stat before {};
    if (::fstat(fd, &before) != 0) {
        const int code = errno;
        ::close(fd);
        return fail(code);
    }
    // An empty file (new, or left empty by a failed first write) gets the
    // mark and the header; a presenter's file without them keeps its bytes.
    const QByteArray bytes = before.st_size == 0 ? QByteArray(kByteOrderMark) + contestRecordHeader() + line : line;
    if (!writeWhole(fd, bytes) || ::fsync(fd) != 0) {
        const int code = errno;
        // Half a line would join the next one into a line no spreadsheet reads right.
        if (::ftruncate(fd, before.st_size) == 0)
            ::fsync(fd);
        ::close(fd);
        return fail(code);
    }
    if (::close(fd) != 0)
        return fail(errno);
    if (created) {
        // The new file's name is only durable once its folder is synced.
        const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
        const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
    }
    return true;
}

#endif

} // namespace

QString contestRecordExcerpt(const QString& stem)
{
    return firstCharacters(oneLine(stem), 40);
}

QByteArray contestRecordLine(const QDateTime& time, const QString& action, const QString& group, const QString& number,
                             const QString& type, const QString& stem)
{
    return contestRecordLine(contestRecordTime(time), action, group, number, type, stem);
}

QString contestRecordField(const QString& text)
{
    return csvField(asText(oneLine(text)));
}

QByteArray contestRecordLine(const QString& time, const QString& action, const QString& group, const QString& number,
                             const QString& type, const QString& stem)
{
    return csvLine({contestRecordShownTime(time), action, asText(oneLine(group)), asText(oneLine(number)), asText(oneLine(type)),
                    asText(firstCharacters(oneLine(stem), 40))});
}

bool appendContestRecordLine(const QString& path, const QByteArray& line, QString* error)
{
    QString reason;
    if (appendLine(path, line, &reason))
        return true;
    *error = QStringLiteral("抽题记录没能写入文件 %1（%2），这一条没有记下。请检查磁盘是否已满、"
                            "该文件或它所在的文件夹是否只读；比赛可以照常进行。")
                 .arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()), reason);
    return false;
}

ContestRecord::ContestRecord(QString path)
    : path_(std::move(path))
{
}

bool ContestRecord::append(const JournalEntry& entry, bool tenths, QString* error)
{
    if (path_.isEmpty())
        return true;
    return appendContestRecordLine(path_, journalRecordLine(entry, tenths), error);
}

QString contestRecordFileBeside(const QString& bankFile)
{
    return QFileInfo(bankFile).absolutePath() + QStringLiteral("/抽题记录.csv");
}
