#include "formats/XlsFormulas.h"

#include <QtEndian>

#include <cstring>

namespace {

quint16 u16(const QByteArray& b, qsizetype at)
{
    return at >= 0 && at + 2 <= b.size() ? qFromLittleEndian<quint16>(b.constData() + at) : 0;
}

quint32 u32(const QByteArray& b, qsizetype at)
{
    return at >= 0 && at + 4 <= b.size() ? qFromLittleEndian<quint32>(b.constData() + at) : 0;
}

constexpr quint32 kEndOfChain = 0xFFFFFFFE;

// The compound file (OLE) container: a FAT of sector chains, a directory,
// and small streams kept in a mini stream with a FAT of its own.
class CompoundFile {
public:
    explicit CompoundFile(const QByteArray& file)
        : file_(file)
    {
    }

    bool open()
    {
        if (file_.size() < 512 || !file_.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))
            return false;
        const quint16 shift = u16(file_, 0x1E);
        if (shift != 9 && shift != 12)
            return false;
        sectorSize_ = 1u << shift;
        // The FAT's own sectors: 109 named in the header, the rest in a DIFAT chain.
        QList<quint32> fatSectors;
        for (int i = 0; i < 109; ++i)
            fatSectors << u32(file_, 0x4C + 4 * i);
        quint32 difat = u32(file_, 0x44);
        for (quint32 n = 0; n < u32(file_, 0x48) && difat < kEndOfChain && n < 1u << 16; ++n) {
            const QByteArray sector = sectorAt(difat);
            if (sector.isEmpty())
                return false;
            for (quint32 i = 0; i + 1 < sectorSize_ / 4; ++i)
                fatSectors << u32(sector, 4 * i);
            difat = u32(sector, sectorSize_ - 4);
        }
        const quint32 fatCount = u32(file_, 0x2C);
        for (quint32 i = 0; i < fatCount && i < quint32(fatSectors.size()); ++i) {
            const QByteArray sector = sectorAt(fatSectors[i]);
            if (sector.isEmpty())
                return false;
            fat_ += sector;
        }
        directory_ = chain(fat_, u32(file_, 0x30), sectorSize_, nullptr);
        miniFat_ = chain(fat_, u32(file_, 0x3C), sectorSize_, nullptr);
        cutoff_ = u32(file_, 0x38);
        return !directory_.isEmpty();
    }

    // The stream with one of these names, or empty.
    QByteArray stream(const QStringList& names)
    {
        for (qsizetype at = 0; at + 128 <= directory_.size(); at += 128) {
            const int bytes = std::min<int>(u16(directory_, at + 0x40), 64);
            QString name = QString::fromUtf16(reinterpret_cast<const char16_t*>(directory_.constData() + at),
                                              std::max(0, bytes / 2 - 1));
            const quint8 type = quint8(directory_[at + 0x42]);
            if (type == 5) {
                ministream_ = chain(fat_, u32(directory_, at + 0x74), sectorSize_, nullptr);
                continue;
            }
            if (type != 2 || !names.contains(name))
                continue;
            const quint32 size = u32(directory_, at + 0x78);
            const quint32 start = u32(directory_, at + 0x74);
            QByteArray data = size < cutoff_ ? chain(miniFat_, start, 64, &ministream_)
                                             : chain(fat_, start, sectorSize_, nullptr);
            data.truncate(size);
            return data;
        }
        return {};
    }

private:
    QByteArray sectorAt(quint32 index) const
    {
        const qint64 at = (qint64(index) + 1) * sectorSize_;
        if (index >= kEndOfChain || at + sectorSize_ > file_.size())
            return {};
        return file_.mid(at, sectorSize_);
    }

    // A chain of sectors through table; from a mini stream when one is given.
    QByteArray chain(const QByteArray& table, quint32 start, quint32 size, const QByteArray* mini) const
    {
        QByteArray out;
        const quint32 entries = quint32(table.size() / 4);
        for (quint32 sector = start, steps = 0; sector < kEndOfChain; ++steps) {
            // A chain longer than the table has a loop in it.
            if (steps > entries || sector >= entries)
                return out;
            if (mini) {
                const qint64 at = qint64(sector) * size;
                if (at + size > mini->size())
                    return out;
                out += mini->mid(at, size);
            } else {
                const QByteArray s = sectorAt(sector);
                if (s.isEmpty())
                    return out;
                out += s;
            }
            sector = u32(table, 4 * qsizetype(sector));
        }
        return out;
    }

    QByteArray file_;
    quint32 sectorSize_ = 512;
    quint32 cutoff_ = 4096;
    QByteArray fat_;
    QByteArray miniFat_;
    QByteArray directory_;
    QByteArray ministream_;
};

// A BIFF8 string: 8-bit or UTF-16 characters after a flags byte.
QString biffString(const QByteArray& b, qsizetype at, int count)
{
    const bool wide = quint8(b.at(at)) & 1;
    ++at;
    if (wide) {
        const qsizetype n = std::min<qsizetype>(count, (b.size() - at) / 2);
        QString s(n, Qt::Uninitialized);
        for (qsizetype i = 0; i < n; ++i)
            s[i] = QChar(u16(b, at + 2 * i));
        return s;
    }
    return QString::fromLatin1(b.constData() + at, std::min<qsizetype>(count, b.size() - at));
}

} // namespace

QHash<CellPosition, SourceCell> xlsFormulaResults(const QByteArray& file, const QString& sheetName)
{
    QHash<CellPosition, SourceCell> results;
    CompoundFile compound(file);
    if (!compound.open())
        return results;
    const QByteArray book = compound.stream({QStringLiteral("Workbook"), QStringLiteral("Book")});
    // BIFF8 only: earlier versions keep their sheets some other way, and
    // FreeXL's own reading serves them.
    if (book.size() < 8 || u16(book, 0) != 0x0809 || u16(book, 4) != 0x0600)
        return results;

    // The sheet's place in the stream, from its BOUNDSHEET record in the globals.
    qsizetype at = 0;
    qint64 sheetAt = -1;
    while (at + 4 <= book.size()) {
        const quint16 type = u16(book, at);
        const quint16 length = u16(book, at + 2);
        if (type == 0x000A)
            break;
        if (type == 0x0085 && length >= 8) {
            const QByteArray record = book.mid(at + 4, length);
            if (biffString(record, 7, quint8(record[6])) == sheetName) {
                sheetAt = u32(record, 0);
                break;
            }
        }
        at += 4 + length;
    }
    if (sheetAt <= 0 || sheetAt + 4 > book.size() || u16(book, sheetAt) != 0x0809)
        return results;

    at = sheetAt;
    CellPosition pendingString{0, 0};
    bool stringPending = false;
    while (at + 4 <= book.size()) {
        const quint16 type = u16(book, at);
        const quint16 length = u16(book, at + 2);
        const QByteArray record = book.mid(at + 4, length);
        at += 4 + length;
        if (type == 0x000A)
            break;
        if (type == 0x0207 && stringPending && record.size() >= 3) {
            results.insert(pendingString, SourceCell::fromText(biffString(record, 2, u16(record, 0))));
            stringPending = false;
            continue;
        }
        if (type != 0x0006 || record.size() < 20)
            continue;
        stringPending = false;
        const CellPosition position{u16(record, 0), u16(record, 2)};
        const char* result = record.constData() + 6;
        if (quint8(result[6]) == 0xFF && quint8(result[7]) == 0xFF) {
            switch (quint8(result[0])) {
            case 0: // the text follows in a STRING record
                pendingString = position;
                stringPending = true;
                break;
            case 1:
                results.insert(position, SourceCell::fromBool(quint8(result[2]) != 0));
                break;
            default: // an error value or an empty string: nothing to take
                break;
            }
            continue;
        }
        const quint64 bits = qFromLittleEndian<quint64>(result);
        double value = 0;
        std::memcpy(&value, &bits, sizeof value);
        results.insert(position, SourceCell::fromText(wholeNumberText(QString::number(value, 'g', 17))));
    }
    return results;
}
