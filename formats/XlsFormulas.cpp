#include "formats/XlsFormulas.h"

#include "formats/CellDates.h"

#include <QtEndian>

#include <cstring>
#include <functional>

namespace {

quint16 u16(const QByteArray& b, qsizetype at)
{
    return at >= 0 && at + 2 <= b.size() ? qFromLittleEndian<quint16>(b.constData() + at) : 0;
}

quint32 u32(const QByteArray& b, qsizetype at)
{
    return at >= 0 && at + 4 <= b.size() ? qFromLittleEndian<quint32>(b.constData() + at) : 0;
}

// An IEEE double as BIFF8 stores it, little-endian.
double f64(const QByteArray& b, qsizetype at)
{
    if (at < 0 || at + 8 > b.size())
        return 0;
    const quint64 bits = qFromLittleEndian<quint64>(b.constData() + at);
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Calls each with every record of the workbook stream from at (its type and
// its body) up to the end of that part, the EOF record, or the stream's end;
// each returns false to stop sooner.
using RecordStep = std::function<bool(quint16 type, const QByteArray& record)>;
void forEachRecord(const QByteArray& book, qsizetype at, const RecordStep& each)
{
    while (at + 4 <= book.size()) {
        const quint16 type = u16(book, at);
        const quint16 length = u16(book, at + 2);
        if (type == 0x000A || !each(type, book.mid(at + 4, length)))
            return;
        at += 4 + length;
    }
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

namespace {

// The BIFF8 workbook stream of file and where the sheet named sheetName
// starts in it; false when the file is no BIFF8 workbook or has no such sheet.
// The globals before the first sheet are read as they pass: formats, cell
// formats and the 1904 flag.
struct Globals {
    QHash<int, QString> formats; // FORMAT: id -> code
    QList<int> cellFormats;      // XF: index -> format id
    bool date1904 = false;
};

bool sheetStream(const QByteArray& file, const QString& sheetName, QByteArray* book, qint64* sheetAt, Globals* globals)
{
    CompoundFile compound(file);
    if (!compound.open())
        return false;
    *book = compound.stream({QStringLiteral("Workbook"), QStringLiteral("Book")});
    // BIFF8 only: earlier versions keep their sheets some other way, and
    // FreeXL's own reading serves them.
    if (book->size() < 8 || u16(*book, 0) != 0x0809 || u16(*book, 4) != 0x0600)
        return false;

    // The sheet's place in the stream, from its BOUNDSHEET record in the globals.
    *sheetAt = -1;
    forEachRecord(*book, 0, [&](quint16 type, const QByteArray& record) {
        if (type == 0x0085 && record.size() >= 8 && *sheetAt < 0) {
            if (biffString(record, 7, quint8(record[6])) == sheetName)
                *sheetAt = u32(record, 0);
        } else if (type == 0x041E && record.size() >= 5) {
            globals->formats.insert(u16(record, 0), biffString(record, 4, u16(record, 2)));
        } else if (type == 0x00E0 && record.size() >= 4) {
            globals->cellFormats.append(u16(record, 2));
        } else if (type == 0x0022 && record.size() >= 2) {
            globals->date1904 = u16(record, 0) != 0;
        }
        return true;
    });
    return *sheetAt > 0 && *sheetAt + 4 <= book->size() && u16(*book, *sheetAt) == 0x0809;
}

// Calls each with every record of the sheet named sheetName, once the
// globals before it are read into *globals; nothing when the file is no
// BIFF8 workbook or has no such sheet.
void forEachSheetRecord(const QByteArray& file, const QString& sheetName, Globals* globals, const RecordStep& each)
{
    QByteArray book;
    qint64 sheetAt = -1;
    if (sheetStream(file, sheetName, &book, &sheetAt, globals))
        forEachRecord(book, sheetAt, each);
}

// An RK number: a 30-bit integer or the top of a double, perhaps / 100.
double rkValue(quint32 rk)
{
    double value = 0;
    if (rk & 2) {
        value = double(qint32(rk) >> 2);
    } else {
        const quint64 bits = quint64(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&value, &bits, sizeof value);
    }
    return (rk & 1) ? value / 100 : value;
}

} // namespace

QHash<CellPosition, SourceCell> xlsFormulaResults(const QByteArray& file, const QString& sheetName)
{
    QHash<CellPosition, SourceCell> results;
    CellPosition pendingString{0, 0};
    bool stringPending = false;
    Globals globals;
    forEachSheetRecord(file, sheetName, &globals, [&](quint16 type, const QByteArray& record) {
        if (type == 0x0207 && stringPending && record.size() >= 3) {
            results.insert(pendingString, SourceCell::fromText(biffString(record, 2, u16(record, 0))));
            stringPending = false;
            return true;
        }
        if (type != 0x0006 || record.size() < 20)
            return true;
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
            return true;
        }
        results.insert(position, SourceCell::fromText(wholeNumberText(QString::number(f64(record, 6), 'g', 17))));
        return true;
    });
    return results;
}

QHash<CellPosition, QString> xlsDateTexts(const QByteArray& file, const QString& sheetName)
{
    QHash<CellPosition, QString> texts;
    Globals globals;
    // The cell's XF names its format: a code the workbook wrote, or a built-in id.
    auto shown = [&](const CellPosition& position, quint16 xf, double value) {
        if (xf >= globals.cellFormats.size())
            return;
        const int id = globals.cellFormats[xf];
        const CellDateFormat format = globals.formats.contains(id) ? dateFormatOfCode(globals.formats.value(id))
                                                                   : builtinDateFormat(id);
        if (format.kind == DateKind::None)
            return;
        const QString text = cellDateText(value, format, globals.date1904);
        if (!text.isEmpty())
            texts.insert(position, text);
    };
    forEachSheetRecord(file, sheetName, &globals, [&](quint16 type, const QByteArray& record) {
        const bool number = type == 0x0203 && record.size() >= 14; // NUMBER
        // FORMULA with a number for its result
        const bool formula = type == 0x0006 && record.size() >= 20 && !(quint8(record[12]) == 0xFF && quint8(record[13]) == 0xFF);
        if (number || formula) {
            shown({u16(record, 0), u16(record, 2)}, u16(record, 4), f64(record, 6));
        } else if (type == 0x027E && record.size() >= 10) { // RK
            shown({u16(record, 0), u16(record, 2)}, u16(record, 4), rkValue(u32(record, 6)));
        } else if (type == 0x00BD && record.size() >= 12) { // MULRK: one row, several columns
            const quint16 row = u16(record, 0);
            const quint16 first = u16(record, 2);
            for (qsizetype k = 0; 4 + 6 * k + 6 <= record.size() - 2; ++k)
                shown({row, quint32(first + k)}, u16(record, 4 + 6 * k), rkValue(u32(record, 6 + 6 * k)));
        }
        return true;
    });
    return texts;
}
