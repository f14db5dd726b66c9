// libFuzzer target: raw XML as the word/document.xml of a Word document
// that numbers its paragraphs and holds one picture, stored uncompressed so
// that the fuzzer reaches the paragraph, run, table and numbering logic and
// the paper parser after it.
#include "formats/PaperParser.h"
#include "formats/ZipPackage.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray document(reinterpret_cast<const char*>(data), qsizetype(size));
    const QByteArray package = ZipPackage::build(
        {{QStringLiteral("word/document.xml"), document},
         {QStringLiteral("word/numbering.xml"),
          QByteArray("<w:numbering xmlns:w=\"w\"><w:abstractNum w:abstractNumId=\"0\"><w:lvl w:ilvl=\"0\"><w:numFmt "
                     "w:val=\"chineseCounting\"/><w:lvlText w:val=\"%1、\"/></w:lvl><w:lvl w:ilvl=\"1\"><w:lvlText "
                     "w:val=\"%1.%2\"/></w:lvl></w:abstractNum><w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>"
                     "</w:numbering>")},
         {QStringLiteral("word/_rels/document.xml.rels"),
          QByteArray("<Relationships><Relationship Id=\"rId1\" Target=\"media/a.png\"/><Relationship Id=\"rId2\" "
                     "Target=\"../../x\"/></Relationships>")},
         {QStringLiteral("word/media/a.png"), QByteArray("\x89PNG")}},
        true);
    PaperDocument paper;
    QString error;
    if (parseDocx(package, QStringLiteral("fuzz.docx"), &paper, &error))
        parsePaper(paper);
    return 0;
}
