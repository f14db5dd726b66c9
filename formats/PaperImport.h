// A question paper into the bank: read and parsed as a whole (a paper is
// small), then written in one transaction, each question's pictures beside
// it, and reported as any other import.
#pragma once

#include "core/media/MediaStore.h"
#include "formats/Import.h"
#include "formats/PaperParser.h"

#include <QString>
#include <QStringList>

struct PaperImportOptions {
    PaperOptions paper;
    // Questions without an answer are left out instead of imported.
    bool answeredOnly = false;
};

// A picture of a paper as the bank gets it: the question's 题干 picture
// (one in its stem or options) or its 答案 picture (one in its answer, 解析
// or key), read from the package in memory.
struct PaperMedia {
    MediaRole role = MediaRole::Stem;
    int paragraph = 0;
    QString partName; // where it is inside the package
    MediaFile file;   // named by the part's file name
    MediaInfo info;
};

// The pictures question keeps, at most one per role: the first of each that
// the stage can show within the bank's limits. The rest are a line each in
// *warnings, naming the file, the paragraph and the picture, beside the
// paragraph's number.
QList<PaperMedia> paperQuestionMedia(const PaperQuestion& question, const QString& filePath,
                                     QList<std::pair<int, QString>>* warnings);

// The import of request.sourcePath as a paper (request.options, the sheet
// and table, do not apply). Each question's pictures (paperQuestionMedia) go
// into the bank in the same transaction as the questions. The report's
// warnings are the paragraphs and pictures that could not be placed, one
// line each. Fails when the file cannot be read,
// holds no question, or the bank refuses; the bank is then as it was, and
// a bank file that did not exist before is removed again.
ImportReport importPaperIntoBank(const ImportRequest& request, const PaperImportOptions& options);

// A paper as the 题库 window previews it: the questions as they would be
// stored (those without an answer left out when options.answeredOnly), the
// pictures each would get, and the warnings the import would give. ok is
// false, with error, when the file cannot be read or holds nothing that
// reads as a question.
struct PaperPreview {
    bool ok = false;
    QString error;
    QList<PaperQuestion> questions;
    QList<QList<PaperMedia>> media; // one list per question, in the same order
    QStringList warnings;
};
PaperPreview previewPaper(const QString& path, const PaperImportOptions& options);
// The same for a paper already read into result.
PaperPreview previewPaperResult(const QString& path, PaperResult result, const PaperImportOptions& options);

// The warnings of a parsed paper: the flagged paragraphs and the lines
// about pictures (paragraph, text), in the order of their paragraphs, then a
// line on the questions left without an answer.
QStringList paperWarnings(const PaperResult& result, bool answeredOnly, const QList<std::pair<int, QString>>& pictureLines = {});
