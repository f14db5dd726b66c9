// The GB18030 mapping as ICU has it. The table itself is generated data, in
// core/generated/Gb18030Table.cpp, written by scripts/make-gb18030-table.sh.
#pragma once

namespace gb18030 {

// Two-byte codes: leads 0x81 to 0xFE, each with the trails 0x40 to 0x7E and
// 0x80 to 0xFE, in that order; every one of them is a BMP character.
constexpr int kTrailsPerLead = 190;
constexpr int kTwoByteCount = 126 * kTrailsPerLead;
extern const char16_t kTwoByte[kTwoByteCount];

// Four-byte codes numbered from 0x81308130 (0) upwards: those before
// kFourByteBmpEnd are the BMP characters without a shorter code, in runs of
// consecutive characters that each start at a code's number.
constexpr int kFourByteBmpEnd = 39420;
struct FourByteRun {
    int linear;
    char16_t first;
};
extern const FourByteRun kFourByteRuns[];
extern const int kFourByteRunCount;

} // namespace gb18030
