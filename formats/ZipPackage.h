// The zip container of .xlsx and .ods files, read from memory with libzip.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <utility>

struct zip;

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

    // A package made in memory from (name, bytes) parts in order; stored
    // uncompressed when stored is set. Empty when libzip fails.
    static QByteArray build(const QList<std::pair<QString, QByteArray>>& parts, bool stored = false);

private:
    QByteArray bytes_; // the buffer libzip reads from stays alive with it
    zip* archive_ = nullptr;
};
