#include "core/text/Gb18030.h"

#include "core/text/Gb18030Table.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {

using gb18030::kFourByteBmpEnd;
using gb18030::kTrailsPerLead;

// Four-byte codes from 0x90308130 on are the characters from U+10000 on, in order.
constexpr int kSupplementaryStart = (0x90 - 0x81) * 12600;
constexpr char32_t kLastCharacter = 0x10FFFF;

bool isTrail4(uchar b)
{
    return b >= 0x30 && b <= 0x39;
}

int twoByteIndex(uchar lead, uchar trail)
{
    if (trail < 0x40 || trail == 0x7F || trail == 0xFF)
        return -1;
    return (lead - 0x81) * kTrailsPerLead + (trail < 0x7F ? trail - 0x40 : trail - 0x41);
}

char16_t fromFourByteBmp(int linear)
{
    const auto end = gb18030::kFourByteRuns + gb18030::kFourByteRunCount;
    const auto run = std::upper_bound(gb18030::kFourByteRuns, end, linear,
                                      [](int value, const gb18030::FourByteRun& r) { return value < r.linear; })
                   - 1;
    return char16_t(run->first + (linear - run->linear));
}

void appendFourBytes(QByteArray* out, int linear)
{
    const char bytes[] = {char(0x81 + linear / 12600), char(0x30 + linear / 1260 % 10), char(0x81 + linear / 10 % 126),
                          char(0x30 + linear % 10)};
    out->append(bytes, 4);
}

// The way back, built at the first encoding: the two-byte code of each
// character that has one, and the four-byte runs ordered by character.
struct Reverse {
    std::array<quint16, 0x10000> twoByte{};
    struct Run {
        char16_t first;
        int length;
        int linear;
    };
    std::vector<Run> runs;

    Reverse()
    {
        for (int i = 0; i < gb18030::kTwoByteCount; ++i) {
            const int trail = i % kTrailsPerLead;
            twoByte[gb18030::kTwoByte[i]] = quint16((0x81 + i / kTrailsPerLead) << 8 | (trail + (trail < 0x3F ? 0x40 : 0x41)));
        }
        for (int i = 0; i < gb18030::kFourByteRunCount; ++i) {
            const int next = i + 1 < gb18030::kFourByteRunCount ? gb18030::kFourByteRuns[i + 1].linear : kFourByteBmpEnd;
            runs.push_back({gb18030::kFourByteRuns[i].first, next - gb18030::kFourByteRuns[i].linear,
                            gb18030::kFourByteRuns[i].linear});
        }
        std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.first < b.first; });
    }

    // -1 when no four-byte run holds c.
    int fourByteLinear(char16_t c) const
    {
        auto run = std::upper_bound(runs.begin(), runs.end(), c, [](char16_t value, const Run& r) { return value < r.first; });
        if (run == runs.begin())
            return -1;
        --run;
        return c < run->first + run->length ? run->linear + (c - run->first) : -1;
    }
};

const Reverse& reverse()
{
    static const Reverse table;
    return table;
}

} // namespace

bool gb18030Decode(QByteArrayView bytes, QString* text)
{
    // Written in place: no character takes more UTF-16 units than it has bytes.
    QString out(bytes.size(), Qt::Uninitialized);
    char16_t* const start = reinterpret_cast<char16_t*>(out.data());
    char16_t* put = start;
    bool valid = true;
    auto bad = [&] {
        *put++ = QChar::ReplacementCharacter;
        valid = false;
    };
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        const uchar b0 = uchar(bytes[i]);
        if (b0 < 0x80) {
            *put++ = b0;
            ++i;
            continue;
        }
        const uchar b1 = i + 1 < n ? uchar(bytes[i + 1]) : 0;
        if (b0 == 0x80 || b0 == 0xFF || i + 1 >= n) {
            bad();
            ++i;
            continue;
        }
        const int index = twoByteIndex(b0, b1);
        if (index >= 0) {
            *put++ = gb18030::kTwoByte[index];
            i += 2;
            continue;
        }
        // A bad second byte spoils the lead only: the byte after it starts
        // afresh, so that a cut-off character does not take the line
        // feed or the ASCII after it along.
        if (!isTrail4(b1) || i + 3 >= n || uchar(bytes[i + 2]) < 0x81 || uchar(bytes[i + 2]) > 0xFE
            || !isTrail4(uchar(bytes[i + 3]))) {
            bad();
            ++i;
            continue;
        }
        const int linear = (b0 - 0x81) * 12600 + (b1 - 0x30) * 1260 + (uchar(bytes[i + 2]) - 0x81) * 10
                         + (uchar(bytes[i + 3]) - 0x30);
        i += 4;
        if (linear < kFourByteBmpEnd) {
            *put++ = fromFourByteBmp(linear);
        } else if (linear >= kSupplementaryStart && char32_t(linear - kSupplementaryStart) <= kLastCharacter - 0x10000) {
            const char32_t c = char32_t(0x10000 + linear - kSupplementaryStart);
            *put++ = QChar::highSurrogate(c);
            *put++ = QChar::lowSurrogate(c);
        } else {
            // Well formed but assigned to nothing: one replacement for all four bytes.
            bad();
        }
    }
    out.truncate(put - start);
    *text = std::move(out);
    return valid;
}

QByteArray gb18030Encode(QStringView text)
{
    const Reverse& table = reverse();
    QByteArray out;
    out.reserve(text.size() * 2);
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x80) {
            out.append(char(c));
        } else if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(text[i + 1].unicode())) {
            appendFourBytes(&out, kSupplementaryStart + int(QChar::surrogateToUcs4(c, text[i + 1].unicode()) - 0x10000));
            ++i;
        } else if (QChar::isSurrogate(c)) {
            out.append('\x1A');
        } else if (const quint16 code = table.twoByte[c]) {
            out.append(char(code >> 8));
            out.append(char(code & 0xFF));
        } else {
            // Every other BMP character is in a four-byte run; the SUB
            // byte would mark a table that lost one.
            const int linear = table.fourByteLinear(c);
            if (linear >= 0)
                appendFourBytes(&out, linear);
            else
                out.append('\x1A');
        }
    }
    return out;
}
