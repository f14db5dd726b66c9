/*
 * Reads entries from a zip package held in memory, and builds such packages, with libzip. Until
 * open() succeeds, each lookup finds nothing. openEntry() locates an entry and checks its stated
 * size, Entry::next() unpacks it slice by slice, and read() runs that loop into one array. An
 * entry's result is final only once next() has returned an empty slice, so it must be checked
 * after the loop.
 */
#include "formats/ZipPackage.h"

#include <zip.h>

ZipPackage::ZipPackage(const QByteArray& bytes)
    : bytes_(bytes)
{
}

ZipPackage::~ZipPackage()
{
    if (archive_)
        zip_discard(archive_);
}

bool ZipPackage::open()
{
    if (archive_)
        return true;
    zip_error_t error;
    zip_error_init(&error);
    // The 0 tells libzip not to free the data: it stays with bytes_ and has to outlast the
    // archive.
    zip_source_t* source = zip_source_buffer_create(bytes_.constData(), zip_uint64_t(bytes_.size()), 0, &error);
    if (!source) {
        zip_error_fini(&error);
        return false;
    }
    // ZIP_CHECKCONS would refuse files spreadsheet programs open without a word.
    archive_ = zip_open_from_source(source, ZIP_RDONLY, &error);
    // Only a successful open hands the source over to the archive.
    if (!archive_)
        zip_source_free(source);
    zip_error_fini(&error);
    return archive_ != nullptr;
}

bool ZipPackage::contains(const QString& name) const
{
    return archive_ && !name.isEmpty() && zip_name_locate(archive_, name.toUtf8().constData(), ZIP_FL_NOCASE) >= 0;
}

ZipPackage::Entry::~Entry()
{
    if (file_)
        zip_fclose(file_);
}

QByteArray ZipPackage::Entry::next()
{
    if (!file_)
        return {};
    QByteArray slice(256 * 1024, Qt::Uninitialized);
    const zip_int64_t got = zip_fread(file_, slice.data(), zip_uint64_t(slice.size()));
    // With a limit of 300 KiB, a first slice of 256 KiB is delivered; 100 KiB more would make 356,
    // so the entry ends as TooLarge. The caller already holds the first slice by then.
    if (got > 0 && delivered_ + got <= limit_) {
        delivered_ += got;
        slice.truncate(qsizetype(got));
        return slice;
    }
    // The size in the directory may lie; the data decides.
    if (got > 0)
        result_ = Read::TooLarge;
    else if (got < 0)
        result_ = Read::Damaged;
    // Closing checks the checksum of an entry read to its end.
    if (zip_fclose(file_) != 0 && result_ == Read::Ok)
        result_ = Read::Damaged;
    // Makes later calls return nothing and keeps the destructor from closing the file twice.
    file_ = nullptr;
    return {};
}

// Never returns null: on failure the entry has no file, so next() gives nothing and result() tells
// why.
std::unique_ptr<ZipPackage::Entry> ZipPackage::openEntry(const QString& name, qint64 limit) const
{
    std::unique_ptr<Entry> entry(new Entry);
    entry->limit_ = limit;
    const zip_int64_t index = archive_ && !name.isEmpty() ? zip_name_locate(archive_, name.toUtf8().constData(), ZIP_FL_NOCASE)
                                                          : -1;
    if (index < 0) {
        entry->result_ = Read::Missing;
        return entry;
    }
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive_, zip_uint64_t(index), 0, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE)) {
        if (stat.size > zip_uint64_t(limit)) {
            entry->result_ = Read::TooLarge;
            return entry;
        }
        // Larger claims have returned above, so this size is within the limit when read() reserves
        // memory by it.
        entry->claimedSize_ = qint64(stat.size);
    }
    entry->file_ = zip_fopen_index(archive_, zip_uint64_t(index), 0);
    if (!entry->file_)
        entry->result_ = Read::Damaged;
    return entry;
}

ZipPackage::Read ZipPackage::read(const QString& name, QByteArray* bytes, qint64 limit) const
{
    bytes->clear();
    const std::unique_ptr<Entry> entry = openEntry(name, limit);
    bytes->reserve(qsizetype(entry->claimedSize()));
    for (QByteArray slice = entry->next(); !slice.isEmpty(); slice = entry->next())
        bytes->append(slice);
    // All or nothing: the slices gathered before a failure are dropped.
    if (entry->result() != Read::Ok)
        bytes->clear();
    return entry->result();
}

QByteArray ZipPackage::build(const QList<std::pair<QString, QByteArray>>& parts, bool stored)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_error_fini(&error);
    if (!buffer)
        return {};
    // Kept past zip_close, which writes the package into it.
    zip_source_keep(buffer);
    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, nullptr);
    bool ok = archive != nullptr;
    for (const auto& [name, bytes] : parts) {
        if (!ok)
            break;
        // The bytes are not copied and are read only in zip_close(), so parts must stay unchanged
        // until then.
        zip_source_t* part = zip_source_buffer(archive, bytes.constData(), zip_uint64_t(bytes.size()), 0);
        const zip_int64_t index = part ? zip_file_add(archive, name.toUtf8().constData(), part, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            // zip_file_add() takes the source over only on success; a null part is accepted here.
            zip_source_free(part);
            ok = false;
        } else if (stored) {
            zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_STORE, 0);
        }
    }
    // A failed zip_close() leaves the archive open, so it still has to be discarded; after a
    // successful one it is gone.
    if (archive && (!ok || zip_close(archive) != 0)) {
        zip_discard(archive);
        ok = false;
    }
    QByteArray out;
    zip_stat_t stat;
    if (ok && zip_source_stat(buffer, &stat) == 0 && zip_source_open(buffer) == 0) {
        out.resize(qsizetype(stat.size));
        // A short read gives an empty array, the same answer as the other failures.
        if (zip_source_read(buffer, out.data(), stat.size) != zip_int64_t(stat.size))
            out.clear();
        zip_source_close(buffer);
    }
    zip_source_free(buffer);
    return out;
}

QString zipReadProblem(ZipPackage::Read result, const QString& name)
{
    switch (result) {
    case ZipPackage::Read::Ok:
        break;
    case ZipPackage::Read::Missing:
        return QStringLiteral("缺少 %1").arg(name);
    case ZipPackage::Read::TooLarge:
        return QStringLiteral("%1 大得不合常理").arg(name);
    case ZipPackage::Read::Damaged:
        return QStringLiteral("%1 无法解压或校验失败").arg(name);
    }
    return {};
}
