// A question paper (试卷) as a word processor shows it: its paragraphs in
// reading order, with the numbers automatic numbering puts in front of them,
// the underlined stretches (fill-in answers are often underlined) and the
// pictures they hold. Read from .docx (Word, WPS), .odt and plain text; what
// the paragraphs mean is the paper parser's business.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <chrono>
#include <utility>

struct PaperPicture {
    QString relationId; // the reference inside the document (r:embed, xlink:href)
    QString partName;   // the part of the package it names, e.g. word/media/image1.png
    QByteArray bytes;
    int paragraph = 0; // the paragraph it is in, as counted below
};

struct PaperParagraph {
    // Counted as a presenter counts them on the page: paragraphs with text
    // or a picture, table cells' paragraphs included, empty ones left out.
    int number = 0;
    // Line breaks inside the paragraph are '\n', tabs '\t'. An automatic
    // number stands in front as the word processor shows it ("3."、"二、").
    QString text;
    bool autoNumbered = false;
    // Stretches of text (start, length) that are underlined.
    QList<std::pair<int, int>> underlined;
    // 0 outside tables; otherwise the table (counted from 1, outermost
    // tables only) and the row and cell in it, from 0.
    int table = 0;
    int row = 0;
    int cell = 0;
    QList<PaperPicture> pictures;
};

struct PaperDocument {
    QString filePath;
    QList<PaperParagraph> paragraphs;
};

namespace PaperLimits {
constexpr qint64 kMaxFileBytes = 256ll << 20;       // a 200-page paper with pictures is a few dozen MB
constexpr qint64 kMaxPartBytes = 128ll << 20;       // document.xml / content.xml unpacked
constexpr qint64 kMaxPictureBytes = 32ll << 20;     // one picture
constexpr qint64 kMaxAllPictureBytes = 128ll << 20; // every picture together
constexpr qsizetype kMaxParagraphChars = 1000 * 1000;
constexpr qsizetype kMaxTotalChars = 32 * 1024 * 1024;
constexpr int kMaxTableDepth = 32;
} // namespace PaperLimits

enum class PaperFormat { None, Docx, Odt, Text, OldDoc };

// Whether the file is a paper and of which kind: a Word or OpenDocument
// text document by its content, plain text by the name ending in .txt.
PaperFormat detectPaperFormat(const QString& path);

// How an old .doc is read: LibreOffice converts it to .docx in a child
// process that may take this long. program empty: soffice (or libreoffice)
// as found on the PATH; none found, the presenter is told to save it as .docx.
struct DocConversion {
    QString program;
    std::chrono::milliseconds limit{60000};
};

// Reads the paper's paragraphs. False with *error (Chinese, naming the
// file) for a damaged file, an old .doc that cannot be converted, or a file
// beyond the limits above.
bool readPaperFile(const QString& path, PaperDocument* document, QString* error, const DocConversion& conversion = {});

// The readers by format; filePath only names the file in messages.
bool parseDocx(const QByteArray& bytes, const QString& filePath, PaperDocument* document, QString* error);
bool parseOdt(const QByteArray& bytes, const QString& filePath, PaperDocument* document, QString* error);
bool parsePaperText(const QByteArray& bytes, const QString& filePath, PaperDocument* document, QString* error);

// Collects paragraphs as a reader walks the markup: text, underlines and
// pictures go to the open paragraph; a finished one is kept unless empty.
class PaperBuilder {
public:
    PaperBuilder(PaperDocument* document, QString* error, QString filePath);

    void begin();
    // False once a paragraph or the paper is too long (*error is set).
    bool append(const QString& text);
    void setUnderline(bool on) { underline_ = on; }
    void addPicture(PaperPicture&& picture)
    {
        // A paragraph with a picture is kept, so it gets the next number.
        picture.paragraph = nextNumber();
        current_.pictures << std::move(picture);
    }
    void setAutoNumber(const QString& numberText);
    void setTablePlace(int table, int row, int cell);
    void end();
    // The paragraph being built is the next one counted, for messages.
    int nextNumber() const { return counted_ + 1; }
    bool inParagraph() const { return open_; }

private:
    PaperDocument* document_;
    QString* error_;
    QString filePath_;
    PaperParagraph current_;
    QString numberText_;
    bool open_ = false;
    bool underline_ = false;
    int counted_ = 0;
    qsizetype total_ = 0;
};
