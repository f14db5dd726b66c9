// The zip container of .xlsx and .ods files, read from memory with libzip.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>
#include <utility>

struct zip;
struct zip_file;

class ZipPackage {
public:
    explicit ZipPackage(const QByteArray& bytes);
    ~ZipPackage();
    ZipPackage(const ZipPackage&) = delete;
    ZipPackage& operator=(const ZipPackage&) = delete;

    // False when the bytes are no readable zip (cut off, damaged directory).
    bool open();
    // Entry names compare without regard to ASCII case, as spreadsheet
    // programs write and look them up.
    bool contains(const QString& name) const;

    enum class Read { Ok, Missing, Damaged, TooLarge };
    // The whole entry, at most limit bytes; the checksum is checked.
    Read read(const QString& name, QByteArray* bytes, qint64 limit) const;

    // An entry unpacked a slice at a time, for parts too large to hold whole.
    class Entry {
    public:
        ~Entry();
        Entry(const Entry&) = delete;
        Entry& operator=(const Entry&) = delete;
        // The next slice; empty at the end of the entry or once reading failed.
        QByteArray next();
        // Ok while all is well; after the last slice, whether the whole
        // entry was read within its limit and its checksum held.
        Read result() const { return result_; }
        // The unpacked size the package's directory claims; 0 when unknown.
        qint64 claimedSize() const { return claimedSize_; }

    private:
        friend class ZipPackage;
        Entry() = default;
        zip_file* file_ = nullptr;
        qint64 limit_ = 0;
        qint64 delivered_ = 0;
        qint64 claimedSize_ = 0;
        Read result_ = Read::Ok;
    };
    // Opens the entry to be read by slices, at most limit bytes in all.
    std::unique_ptr<Entry> openEntry(const QString& name, qint64 limit) const;

    // A package made in memory from (name, bytes) parts in order; stored
    // uncompressed when stored is set. Empty when libzip fails.
    static QByteArray build(const QList<std::pair<QString, QByteArray>>& parts, bool stored = false);

private:
    QByteArray bytes_; // the buffer libzip reads from stays alive with it
    zip* archive_ = nullptr;
};

// What went wrong reading the part name, as a damaged file's message says
// it: "缺少 content.xml", "content.xml 大得不合常理"; empty for Ok.
QString zipReadProblem(ZipPackage::Read result, const QString& name);
