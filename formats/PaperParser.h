// A question paper's paragraphs read as questions, the way a teacher lays
// them out: numbered questions, options A–D, answers after the question, in
// the stem's bracket, in the blank or in a key at the end, types from the
// section headings. What cannot be placed is named by its paragraph.
#pragma once

#include "core/bank/Question.h"
#include "formats/PaperDocument.h"

#include <QList>
#include <QString>
#include <QStringList>

struct PaperQuestion {
    Question question;
    int paragraph = 0; // where the question starts
    // Pictures in the question's paragraphs, and those in its answer's.
    QList<PaperPicture> pictures;
    QList<PaperPicture> answerPictures;
};

struct PaperFlag {
    int paragraph = 0;
    QString reason;  // e.g. 找不到答案
    QString excerpt; // the paragraph's beginning, to find it on the page
};

struct PaperOptions {
    // The group of every question; empty: the file's name without its ending.
    QString group;
    // One group per section heading (its title), instead of one for the file.
    bool groupPerSection = false;
    // 解析 kept under the answer on a line of its own, or left out.
    bool keepExplanations = true;
    // How an old .doc is converted before it is read.
    DocConversion doc;
};

struct PaperResult {
    QList<PaperQuestion> questions;
    QList<PaperFlag> flags;
    // Questions found without an answer (they are among the flags too).
    int unanswered = 0;
};

PaperResult parsePaper(const PaperDocument& document, const PaperOptions& options = {});

// "第 37 段：找不到答案（“3. 下列……”）"
QString paperFlagText(const PaperFlag& flag);

// Reads and parses the file; false with *error when it cannot be read or
// holds nothing that reads as a question.
bool readPaperQuestions(const QString& path, const PaperOptions& options, PaperResult* result, QString* error);
