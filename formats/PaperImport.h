// A question paper into the bank: read and parsed as a whole (a paper is
// small), then written in one transaction as any other import is.
#pragma once

#include "core/BankWriter.h"
#include "formats/PaperParser.h"

#include <QString>
#include <QStringList>

struct PaperImportOptions {
    PaperOptions paper;
    // Questions without an answer are left out instead of imported.
    bool answeredOnly = false;
};

// The questions as they will be stored, with the paragraphs that could not
// be placed as warnings (one line each). *error when the file cannot be
// read, holds no question, or the bank refuses; the bank is then as it was,
// and a bank file that did not exist before is removed again.
bool importPaperIntoBank(const QString& paperPath, const PaperImportOptions& options, const QString& bankPath,
                         const QString& password, ImportMode mode, int* imported, QStringList* warnings, QString* error);

// The warnings of a parsed paper: the flagged paragraphs, then a line on
// the questions left without an answer.
QStringList paperWarnings(const PaperResult& result, bool answeredOnly);
