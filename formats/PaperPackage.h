// What reading a .docx and an .odt share: both are zip packages of XML parts
// with the pictures inside. One place says what is wrong with the file, keeps
// every part and picture within its limit, refuses a picture that points
// outside the package, and counts where a paragraph stands in the tables.
#pragma once

#include "formats/PaperDocument.h"
#include "formats/XlsxScanner.h"
#include "formats/ZipPackage.h"

#include <QString>

#include <algorithm>
#include <memory>

class PaperPackage {
public:
    // kind names the file in messages ("Word 文档（.docx）"), editors the
    // programs that can save it again ("Word 或 WPS"). Failures go to *error.
    PaperPackage(const QByteArray& bytes, const QString& path, const QString& kind, const QString& editors, QString* error);

    bool open();
    bool contains(const QString& part) const { return package_.contains(part); }

    // A part read whole, within limit; a missing one is no error unless required.
    bool readWhole(const QString& part, qint64 limit, bool required, QByteArray* bytes);
    // A part read as it unpacks, within PaperLimits::kMaxPartBytes; null when
    // it is missing or too large.
    std::unique_ptr<ZipPackage::Entry> openPart(const QString& part);
    // After the scanner's last token t in part: whether the part came whole and well formed.
    bool partEnded(const ZipPackage::Entry& entry, XmlScanner& xml, XmlScanner::Token t, const QString& part);
    bool xmlFailed(XmlScanner& xml, const QString& part);
    // Whether tables nested this deep are still a paper's.
    bool tableDepthAllowed(int depth);

    // The refusal of a picture in paragraph that points at target outside the file.
    bool pictureOutside(int paragraph, const QString& target);
    // The picture target names, relative to the folder base inside the
    // package ('.' and '..' followed, '\' read as '/'), read into *picture
    // and counted against the limit of all pictures together.
    bool readPicture(const QString& base, const QString& target, int paragraph, PaperPicture* picture);

    QString damaged(const QString& detail) const;
    QString tooLarge(const QString& part, qint64 limit) const;

private:
    ZipPackage package_;
    QString path_;
    QString kind_;
    QString editors_;
    QString* error_;
    qint64 pictureBytes_ = 0;
};

// Where a paragraph stands among the tables: the outermost tables counted
// from 1 and the row and cell in them from 0; a nested table's paragraphs
// stand in the outer cell.
class PaperTables {
public:
    // The depth now reached.
    int enterTable()
    {
        if (++depth_ == 1) {
            ++tables_;
            row_ = -1;
        }
        return depth_;
    }
    void leaveTable()
    {
        if (depth_ > 0)
            --depth_;
    }
    void enterRow()
    {
        if (depth_ == 1) {
            ++row_;
            cell_ = -1;
        }
    }
    void enterCell()
    {
        if (depth_ == 1)
            ++cell_;
    }
    // The new paragraph's place, when it is in a table.
    void place(PaperBuilder& builder) const
    {
        if (depth_ > 0)
            builder.setTablePlace(tables_, std::max(row_, 0), std::max(cell_, 0));
    }

private:
    int depth_ = 0;
    int tables_ = 0;
    int row_ = -1;
    int cell_ = -1;
};
