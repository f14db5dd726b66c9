/*
 * Reads a settings file only after checking what sits at its path and how large it is, and
 * supplies the line helpers that work on its text. readSettingsFile takes the bytes from
 * readBytes, tests them with looksLikeText and then decodes them; a refusal at any step returns
 * with exists false and no bytes. The Windows readBytes and the other one keep the same contract:
 * false with an empty problem means nothing is there, false with a problem means refused, and
 * unreadable marks an error from the system. The line helpers all treat CR LF as one ending.
 */
#include "core/files/SettingsFile.h"

#include "core/files/Files.h"
#include "core/text/Gb18030.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// Every message ends the same way: the program carries on as without the file.
QString notUsed(const QString& kind, const QString& path, const QString& what, const QString& todo)
{
    return QStringLiteral("%1 %2 %3，程序按没有这个文件处理。%4").arg(kind, shownPath(path), what, todo);
}

QString tooLarge(const QString& kind, const QString& path)
{
    // The shift turns bytes into megabytes: 4194304 >> 20 is 4.
    return notUsed(kind, path, QStringLiteral("大得不合常理（超过 %1 MB）").arg(kSettingsFileMaxBytes >> 20),
                   QStringLiteral("请检查是不是放错了文件。"));
}

QString unreadable(const QString& kind, const QString& path, const QString& reason)
{
    return notUsed(kind, path, QStringLiteral("读不出来"), QStringLiteral("请检查它的读取权限。\n技术细节：%1").arg(reason));
}

#ifdef Q_OS_WIN

// No pipes or devices behind a name here that a program would meet by
// accident; a folder is refused before it is opened.
bool readBytes(const QString& path, const QString& kind, QByteArray* bytes, bool* unreadableFile, QString* problem)
{
    const QFileInfo info(path);
    if (!info.exists())
        return false;
    if (!info.isFile()) {
        // Said as on Linux: a folder left under a file's name is the usual case.
        *problem = notUsed(kind, path, info.isDir() ? QStringLiteral("是一个文件夹，不是文件") : QStringLiteral("不是普通文件"),
                           QStringLiteral("请把它换成文本文件。"));
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *unreadableFile = true;
        *problem = unreadable(kind, path, file.errorString());
        return false;
    }
    *bytes = file.read(kSettingsFileMaxBytes + 1);
    // One byte more than the bound was asked for, so getting 4194305 bytes proves the file too
    // large without relying on a size reported earlier.
    if (bytes->size() > kSettingsFileMaxBytes) {
        *problem = tooLarge(kind, path);
        return false;
    }
    return true;
}

#else

QString kindOfNode(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("是一个文件夹，不是文件");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("指向一个设备，不是普通文件");
    if (S_ISFIFO(mode))
        return QStringLiteral("是一个管道，不是普通文件");
    return QStringLiteral("不是普通文件");
}

// Opened without blocking (a pipe with no writer would wait for ever) and
// looked at before anything is read: only a regular file is read, and only
// up to the bound, since a file may still grow while it is read.
bool readBytes(const QString& path, const QString& kind, QByteArray* bytes, bool* unreadableFile, QString* problem)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // Copied at once, because later calls may overwrite errno.
        const int code = errno;
        // ENOTDIR means that a folder in the path is really a file, so nothing can exist below it.
        // Like ENOENT, which a dangling link gives too, it counts as missing and leaves problem
        // empty.
        if (code == ENOENT || code == ENOTDIR)
            return false;
        *unreadableFile = true;
        *problem = unreadable(kind, path, QString::fromLocal8Bit(std::strerror(code)));
        return false;
    }
    struct stat info {};
    bool ok = false;
    // Asks about the open descriptor and not the path, so what is checked is what is read even if
    // the name is pointed elsewhere in between.
    if (::fstat(fd, &info) != 0) {
        *unreadableFile = true;
        *problem = unreadable(kind, path, QString::fromLocal8Bit(std::strerror(errno)));
    } else if (!S_ISREG(info.st_mode)) {
        *problem = notUsed(kind, path, kindOfNode(info.st_mode), QStringLiteral("请把它换成文本文件。"));
    } else if (info.st_size > kSettingsFileMaxBytes) {
        *problem = tooLarge(kind, path);
    } else {
        // The spare byte lets a file of unchanged size reach its end without growing the buffer:
        // 300 bytes get a buffer of 301, the first read can fill 300 and the next returns 0.
        bytes->resize(qsizetype(info.st_size) + 1);
        qsizetype got = 0;
        ok = true;
        while (got <= kSettingsFileMaxBytes) {
            // A full buffer must grow before the next read, since a read of zero bytes would
            // return 0 and pass for the end of the file. Inside the loop got is at most the bound,
            // so the new size, capped at the bound plus one, is larger than got.
            if (got == bytes->size())
                bytes->resize(std::min<qsizetype>(bytes->size() * 2, kSettingsFileMaxBytes + 1));
            const ssize_t n = ::read(fd, bytes->data() + got, size_t(bytes->size() - got));
            // A signal came before any byte was read; the same read is tried again.
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                *unreadableFile = true;
                *problem = unreadable(kind, path, QString::fromLocal8Bit(std::strerror(errno)));
                ok = false;
                break;
            }
            if (n == 0)
                break;
            got += n;
        }
        // Cuts off the part of the buffer that no read filled.
        bytes->truncate(got);
        if (ok && got > kSettingsFileMaxBytes) {
            *problem = tooLarge(kind, path);
            ok = false;
        }
    }
    ::close(fd);
    if (!ok)
        bytes->clear();
    return ok;
}

#endif

bool isAscii(const QByteArray& bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) < 0x80; });
}

} // namespace

bool looksLikeText(const QByteArray& bytes)
{
    // No multi-byte character of UTF-8 or GB18030 contains one of these bytes, so they can be
    // looked for before the encoding is known. UTF-16 text with plain Latin letters fails here on
    // its NUL bytes.
    for (const char c : bytes) {
        const uchar u = uchar(c);
        if ((u < 0x20 && u != '\t' && u != '\n' && u != '\r') || u == 0x7F)
            return false;
    }
    // ASCII reads the same in both encodings and needs no trial decoding. An empty file passes
    // here too and so counts as existing.
    if (isAscii(bytes))
        return true;
    QString text;
    // An editor may put a UTF-8 mark before text it then saves in the code page.
    const QByteArrayView body = bytes.startsWith("\xEF\xBB\xBF") ? QByteArrayView(bytes).sliced(3) : QByteArrayView(bytes);
    return decodeStrict(bytes, TextEncoding::Utf8, &text) || gb18030Decode(body, &text);
}

SettingsFileText readSettingsFile(const QString& path, const QString& kind)
{
    SettingsFileText result;
    QByteArray bytes;
    if (!readBytes(path, kind, &bytes, &result.unreadable, &result.problem))
        return result;
    // A binary file is no settings file that went wrong but another file
    // altogether: nothing of it is shown.
    if (!looksLikeText(bytes)) {
        result.problem = notUsed(kind, path, QStringLiteral("不是文本文件"), QStringLiteral("请检查是不是放错了文件。"));
        return result;
    }
    result.exists = true;
    result.decoded = decodeText(bytes);
    // Taken from the raw bytes, and so before they are moved into the result.
    result.mixedEndings = hasMixedLineEndings(bytes);
    result.bytes = std::move(bytes);
    return result;
}

// "a\r\nb\n" gives "a", "b" and "", and an empty text gives one empty line.
QStringList splitLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n')
            continue;
        lines << text.mid(start, i - start);
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    lines << text.mid(start);
    return lines;
}

QList<qsizetype> lineEnds(const QByteArray& bytes)
{
    QList<qsizetype> ends;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c != '\r' && c != '\n')
            continue;
        if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            ++i;
        ends << i + 1;
    }
    // Adds the end of a last line without a terminator: "a\r\nb" gives 3 and 4, "a\n" gives just
    // 2, and empty input gives 0. After a final terminator there is thus one entry fewer than
    // splitLines has pieces.
    if (ends.isEmpty() || ends.last() != bytes.size())
        ends << bytes.size();
    return ends;
}

// The first ending decides, even in a mixed text: "a\rb\n" gives "\r".
QString lineEndingOf(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\n')
            return QStringLiteral("\n");
        if (text[i] == u'\r')
            return i + 1 < text.size() && text[i + 1] == u'\n' ? QStringLiteral("\r\n") : QStringLiteral("\r");
    }
    return QStringLiteral("\r\n");
}

bool hasMixedLineEndings(const QByteArray& bytes)
{
    bool crlf = false, lf = false, cr = false;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
            crlf = true;
            // Steps over the LF of a pair, which would otherwise count as an LF ending of its own
            // and make every CR LF file look mixed.
            ++i;
        } else if (bytes[i] == '\r') {
            cr = true;
        } else if (bytes[i] == '\n') {
            lf = true;
        }
    }
    return int(crlf) + int(lf) + int(cr) > 1;
}

QString excerpt(const QString& text)
{
    // One character more than is shown is enough to tell whether text was cut: 20 characters stay
    // whole, 21 become the first 20 and the ellipsis.
    QString shown = text.left(21);
    shown.replace(u'\t', u' ');
    if (text.size() > 20)
        shown = shown.left(20) + QStringLiteral("…");
    return shown;
}
