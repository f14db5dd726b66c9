// The sheet XML of a 100,000-question workbook (about 100 MB) read by the
// pull reader the workbook readers use, and by expat alone doing the same
// work (every element seen, every text decoded to a QString): what the
// pull reader costs on top of the parse.
#include "formats/XlsxScanner.h"

#include <QList>

#include <benchmark/benchmark.h>
#include <expat.h>

namespace {

// The sheet as an Excel-like writer lays it out: inline strings, numbers.
QByteArray sheetXml()
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                     "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
    const QList<QByteArray> texts = {"必答题",
                                     "否",
                                     "单选题",
                                     "",
                                     "生产经营单位的主要负责人对本单位安全生产工作全面负责",
                                     "安全生产只是安全管理部门的事",
                                     "员工无需参加安全培训",
                                     "以上都不对",
                                     "A",
                                     "否",
                                     "否",
                                     "否",
                                     "否"};
    // Rows 2 to 100001 make 100,000 questions, leaving row 1 unused as if for a heading. Column A
    // holds r - 1, so row 2 carries 1 and the last row 100000.
    for (int r = 2; r <= 100001; ++r) {
        const QByteArray row = QByteArray::number(r);
        xml += "<row r=\"" + row + "\"><c r=\"A" + row + "\" s=\"2\"><v>" + QByteArray::number(r - 1) + "</v></c>";
        // The 13 texts fill columns B to N: c = 0 gives 'B' and c = 12 gives 'N'. The
        // single-letter arithmetic holds only up to column Z.
        for (int c = 0; c < texts.size(); ++c) {
            // Column E, the empty entry of the list, gets a text that differs in each row and ends
            // in three escaped characters, so both parsers have entities to resolve.
            const QByteArray text = c == 3 ? "第" + row + "题：下列关于安全生产责任制的说法中，哪一项是正确的？&amp;&lt;&gt;"
                                           : texts[c];
            xml += "<c r=\"" + QByteArray(1, char('B' + c)) + row + "\" s=\"2\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
        }
        xml += "</row>";
    }
    return xml + "</sheetData></worksheet>";
}

const QByteArray& sheet()
{
    // Built once and kept until exit, so both benchmarks parse the same bytes.
    static const QByteArray xml = sheetXml();
    return xml;
}

void BM_SheetPullReader(benchmark::State& state)
{
    qint64 elements = 0;
    for (auto _ : state) {
        XmlScanner scanner(sheet());
        QString text;
        for (;;) {
            const XmlScanner::Token token = scanner.next();
            if (token == XmlScanner::Token::End || token == XmlScanner::Token::Error)
                break;
            if (token == XmlScanner::Token::StartElement)
                ++elements;
            else if (token == XmlScanner::Token::Text) {
                // The text is fetched though nothing reads it, so that this side pays for the same
                // decoding as the expat side.
                text.clear();
                scanner.text(&text);
            }
        }
        if (scanner.hasError())
            state.SkipWithError("scanner error");
    }
    // A plain value, not a rate: the sheet's size in units of a million bytes.
    state.counters["MB"] = double(sheet().size()) / 1e6;
    benchmark::DoNotOptimize(elements);
}

struct ExpatWork {
    qint64 elements = 0;
    QString text;
};

void BM_SheetExpatAlone(benchmark::State& state)
{
    for (auto _ : state) {
        ExpatWork work;
        XML_Parser parser = XML_ParserCreate("UTF-8");
        XML_SetUserData(parser, &work);
        // Expat takes C function pointers, so the lambdas capture nothing and reach the counters
        // through the user data pointer.
        XML_SetElementHandler(
            parser, [](void* data, const XML_Char*, const XML_Char**) { ++static_cast<ExpatWork*>(data)->elements; },
            [](void*, const XML_Char*) {});
        // Expat may hand over one text in several pieces, for instance around an entity, and a
        // piece has no terminating zero, hence the length. Each piece replaces the one before:
        // only the decoding counts here.
        XML_SetCharacterDataHandler(parser, [](void* data, const XML_Char* s, int length) {
            auto* work = static_cast<ExpatWork*>(data);
            work->text.clear();
            work->text += QString::fromUtf8(s, length);
        });
        // The final 1 marks this as the last buffer, so a document cut short is an error too.
        if (XML_Parse(parser, sheet().constData(), int(sheet().size()), 1) != XML_STATUS_OK)
            state.SkipWithError("expat error");
        // Reached after a parse error as well, since SkipWithError does not leave the function.
        XML_ParserFree(parser);
        benchmark::DoNotOptimize(work.elements);
    }
    state.counters["MB"] = double(sheet().size()) / 1e6;
}

} // namespace

BENCHMARK(BM_SheetPullReader)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SheetExpatAlone)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
