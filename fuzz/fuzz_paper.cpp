// libFuzzer target: a plain-text paper (UTF-8 or GB18030) read as
// questions: headings, numbers, options, answers, keys and blanks.
#include "formats/PaperParser.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PaperDocument paper;
    QString error;
    if (parsePaperText(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), QStringLiteral("fuzz.txt"), &paper,
                       &error)) {
        PaperOptions options;
        options.groupPerSection = size % 2 == 0;
        parsePaper(paper, options);
    }
    return 0;
}
