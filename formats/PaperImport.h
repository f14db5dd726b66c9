// A question paper into the bank: read and parsed as a whole (a paper is
// small), then written in one transaction and reported as any other import.
#pragma once

#include "formats/Import.h"
#include "formats/PaperParser.h"

#include <QString>
#include <QStringList>

struct PaperImportOptions {
    PaperOptions paper;
    // Questions without an answer are left out instead of imported.
    bool answeredOnly = false;
};

// The import of request.sourcePath as a paper (request.options, the sheet
// and table, do not apply). The report's warnings are the paragraphs that
// could not be placed, one line each. Fails when the file cannot be read,
// holds no question, or the bank refuses; the bank is then as it was, and
// a bank file that did not exist before is removed again.
ImportReport importPaperIntoBank(const ImportRequest& request, const PaperImportOptions& options);

// A paper as the 题库 window previews it: the questions as they would be
// stored (those without an answer left out when options.answeredOnly), and
// the warnings the import would give. ok is false, with error, when the file
// cannot be read or holds nothing that reads as a question.
struct PaperPreview {
    bool ok = false;
    QString error;
    QList<PaperQuestion> questions;
    QStringList warnings;
};
PaperPreview previewPaper(const QString& path, const PaperImportOptions& options);

// The warnings of a parsed paper: the flagged paragraphs, then a line on
// the questions left without an answer.
QStringList paperWarnings(const PaperResult& result, bool answeredOnly);
