// OpenDocument text (.odt): the paragraphs and headings of content.xml,
// lists numbered by their list styles (content.xml or styles.xml), tables
// cell by cell, and the pictures the package holds.
#include "formats/PaperDocument.h"
#include "formats/PaperNumbering.h"

#include "core/files/Files.h"
#include "formats/XlsxScanner.h"
#include "formats/ZipPackage.h"

#include <QHash>
#include <QSet>

#include <array>
#include <vector>

namespace {

constexpr int kLevels = 10;

QString damaged(const QString& path, const QString& detail)
{
    return QStringLiteral("文件 %1 不是完整有效的 OpenDocument 文本（.odt）：%2。文件可能没有保存完整或已损坏，"
                          "请用 WPS 或 LibreOffice 打开后重新保存再导入。")
        .arg(shownPath(path), detail);
}

QString tooLarge(const QString& path, const QString& part, qint64 limit)
{
    return QStringLiteral("文件 %1 里的 %2 解压后超过了 %3 MB，不像是一份试卷（可能是损坏或特意构造的压缩包），没有导入。"
                          "请用 WPS 或 LibreOffice 打开后重新保存再导入。")
        .arg(shownPath(path), part)
        .arg(limit >> 20);
}

QString attr(const XmlScanner& xml, QByteArrayView name)
{
    QByteArrayView raw;
    return xml.attribute(name, &raw) ? QString::fromUtf8(raw) : QString();
}

struct ListLevel {
    QString format; // Word's name for it; empty: no number
    QString prefix;
    QString suffix;
    int start = 1;
    int displayLevels = 1;
};

using ListStyle = std::array<ListLevel, kLevels>;

QString wordFormat(const QString& odf)
{
    if (odf == QLatin1String("1"))
        return QStringLiteral("decimal");
    if (odf == QLatin1String("a"))
        return QStringLiteral("lowerLetter");
    if (odf == QLatin1String("A"))
        return QStringLiteral("upperLetter");
    if (odf == QLatin1String("i"))
        return QStringLiteral("lowerRoman");
    if (odf == QLatin1String("I"))
        return QStringLiteral("upperRoman");
    if (odf.startsWith(QStringLiteral("壹")))
        return QStringLiteral("chineseLegalSimplified");
    if (odf.startsWith(QStringLiteral("一")))
        return QStringLiteral("chineseCounting");
    if (odf.startsWith(QStringLiteral("甲")))
        return QStringLiteral("ideographTraditional");
    if (odf.startsWith(QStringLiteral("①")))
        return QStringLiteral("decimalEnclosedCircle");
    return odf.isEmpty() ? QString() : QStringLiteral("decimal");
}

class OdtReader {
public:
    OdtReader(const QByteArray& bytes, const QString& path, PaperDocument* document, QString* error)
        : package_(bytes)
        , path_(path)
        , document_(document)
        , error_(error)
        , builder_(document, error, path)
    {
    }

    bool read()
    {
        document_->filePath = path_;
        if (!package_.open()) {
            *error_ = damaged(path_, QStringLiteral("它不是可读的压缩包"));
            return false;
        }
        return readPart(QStringLiteral("styles.xml"), false) && readPart(QStringLiteral("content.xml"), true);
    }

private:
    ZipPackage package_;
    QString path_;
    PaperDocument* document_;
    QString* error_;
    PaperBuilder builder_;

    QSet<QString> underlineStyles_;
    QHash<QString, ListStyle> listStyles_;
    // Counting: per list style, each level's current value.
    QHash<QString, std::array<int, kLevels>> counters_;
    qint64 pictureBytes_ = 0;

    bool xmlFailed(XmlScanner& xml, const QString& part)
    {
        *error_ = damaged(path_, QStringLiteral("%1 第 %2 行%3").arg(part).arg(xml.lineNumber()).arg(xml.errorString()));
        if (!xml.technicalDetail().isEmpty())
            *error_ += QStringLiteral("\n技术细节：") + xml.technicalDetail();
        return false;
    }

    bool picture(const QString& href)
    {
        const QString outside = QStringLiteral("文件 %1 的第 %2 段有一张图片指向文件以外的“%3”，没有读取。"
                                               "请把这张图片插入（不要链接）到文档中，保存后再导入。")
                                    .arg(shownPath(path_))
                                    .arg(builder_.nextNumber())
                                    .arg(href.left(200));
        QStringList parts;
        if (href.contains(QStringLiteral("://")) || href.startsWith(u'/')) {
            *error_ = outside;
            return false;
        }
        for (const QString& segment : QString(href).replace(u'\\', u'/').split(u'/', Qt::SkipEmptyParts)) {
            if (segment == QLatin1String("."))
                continue;
            if (segment == QLatin1String("..")) {
                if (parts.isEmpty()) {
                    *error_ = outside;
                    return false;
                }
                parts.removeLast();
                continue;
            }
            parts << segment;
        }
        PaperPicture picture;
        picture.relationId = href;
        picture.partName = parts.join(u'/');
        const ZipPackage::Read result = package_.read(picture.partName, &picture.bytes, PaperLimits::kMaxPictureBytes);
        if (result == ZipPackage::Read::TooLarge) {
            *error_ = tooLarge(path_, picture.partName, PaperLimits::kMaxPictureBytes);
            return false;
        }
        if (result != ZipPackage::Read::Ok) {
            *error_ = damaged(path_,
                              QStringLiteral("第 %1 段的图片 %2 %3")
                                  .arg(builder_.nextNumber())
                                  .arg(picture.partName, result == ZipPackage::Read::Missing ? QStringLiteral("不在文件里")
                                                                                             : QStringLiteral("解压失败")));
            return false;
        }
        pictureBytes_ += picture.bytes.size();
        if (pictureBytes_ > PaperLimits::kMaxAllPictureBytes) {
            *error_ = QStringLiteral("文件 %1 里的图片合计超过了 %2 MB，没有导入。请把图片压缩后再导入，或把试卷分成几个文件。")
                          .arg(shownPath(path_))
                          .arg(PaperLimits::kMaxAllPictureBytes >> 20);
            return false;
        }
        builder_.addPicture(std::move(picture));
        return true;
    }

    QString numberText(const QString& style, int level, int startValue)
    {
        if (!listStyles_.contains(style) || level < 0 || level >= kLevels)
            return {};
        const ListStyle& list = listStyles_[style];
        auto& counter = counters_[style];
        const ListLevel& own = list[size_t(level)];
        counter[size_t(level)] = startValue > 0              ? startValue
                               : counter[size_t(level)] == 0 ? own.start
                                                             : counter[size_t(level)] + 1;
        for (int deeper = level + 1; deeper < kLevels; ++deeper)
            counter[size_t(deeper)] = 0;
        if (own.format.isEmpty())
            return {};
        QStringList shown;
        for (int l = std::max(0, level - own.displayLevels + 1); l <= level; ++l)
            shown << formatListNumber(counter[size_t(l)] > 0 ? counter[size_t(l)] : list[size_t(l)].start,
                                      list[size_t(l)].format);
        return own.prefix + shown.join(u'.') + own.suffix + u' ';
    }

    bool readPart(const QString& part, bool required)
    {
        if (!package_.contains(part)) {
            if (!required)
                return true;
            *error_ = damaged(path_, QStringLiteral("缺少 %1").arg(part));
            return false;
        }
        const std::unique_ptr<ZipPackage::Entry> entry = package_.openEntry(part, PaperLimits::kMaxPartBytes);
        if (entry->result() == ZipPackage::Read::TooLarge) {
            *error_ = tooLarge(path_, part, PaperLimits::kMaxPartBytes);
            return false;
        }
        XmlScanner xml([&entry] { return entry->next(); });
        std::vector<QByteArray> stack;
        std::vector<bool> underlines; // per span, whether it underlines
        QString styleName;            // the style being defined
        QString listStyle;            // the list style being defined
        ListLevel* level = nullptr;
        // Lists in the body: the style of the outermost one, how deep we are,
        // and whether the current item has had its numbered paragraph.
        QString bodyList;
        int listDepth = 0;
        int itemStart = 0;
        bool itemNumbered = true;
        int tableDepth = 0;
        int tables = 0;
        int row = -1;
        int cell = -1;
        int nested = 0;
        QString lastListStyle;
        for (;;) {
            const XmlScanner::Token t = xml.next();
            if (t == XmlScanner::Token::Error || t == XmlScanner::Token::End) {
                if (entry->result() == ZipPackage::Read::TooLarge) {
                    *error_ = tooLarge(path_, part, PaperLimits::kMaxPartBytes);
                    return false;
                }
                if (entry->result() != ZipPackage::Read::Ok) {
                    *error_ = damaged(path_, QStringLiteral("%1 解压失败").arg(part));
                    return false;
                }
                if (t == XmlScanner::Token::Error)
                    return xmlFailed(xml, part);
                builder_.end();
                return true;
            }
            if (t == XmlScanner::Token::Text) {
                if (builder_.inParagraph()) {
                    QString text;
                    if (!xml.text(&text))
                        return xmlFailed(xml, part);
                    text.replace(u'\n', u' ');
                    builder_.setUnderline(!underlines.empty() && underlines.back());
                    if (!builder_.append(text))
                        return false;
                }
                continue;
            }
            const QByteArrayView name = xml.name();
            if (t == XmlScanner::Token::EndElement) {
                if (name == "p" || name == "h") {
                    if (nested > 0)
                        --nested;
                    else
                        builder_.end();
                } else if (name == "span" && !underlines.empty()) {
                    underlines.pop_back();
                } else if (name == "list" && listDepth > 0) {
                    --listDepth;
                } else if (name == "table" && tableDepth > 0) {
                    --tableDepth;
                } else if (name == "list-style") {
                    listStyle.clear();
                }
                if (!stack.empty())
                    stack.pop_back();
                continue;
            }
            // Notes and comments are not on the page where the question is.
            if (name == "note" || name == "annotation" || name == "tracked-changes") {
                if (!xml.skipElement())
                    return xmlFailed(xml, part);
                continue;
            }
            if (name == "style") {
                styleName = attr(xml, "name");
            } else if (name == "text-properties" && !styleName.isEmpty()) {
                const QString u = attr(xml, "text-underline-style");
                if (!u.isEmpty() && u != QLatin1String("none"))
                    underlineStyles_.insert(styleName);
            } else if (name == "list-style") {
                listStyle = attr(xml, "name");
                listStyles_[listStyle] = ListStyle();
            } else if ((name == "list-level-style-number" || name == "list-level-style-bullet"
                        || name == "list-level-style-image")
                       && !listStyle.isEmpty()) {
                const int l = attr(xml, "level").toInt() - 1;
                level = l >= 0 && l < kLevels ? &listStyles_[listStyle][size_t(l)] : nullptr;
                if (level && name == "list-level-style-number") {
                    level->format = wordFormat(attr(xml, "num-format"));
                    level->prefix = attr(xml, "num-prefix");
                    level->suffix = attr(xml, "num-suffix");
                    bool ok = false;
                    const int start = attr(xml, "start-value").toInt(&ok);
                    level->start = ok ? start : 1;
                    const int display = attr(xml, "display-levels").toInt(&ok);
                    level->displayLevels = ok ? std::clamp(display, 1, kLevels) : 1;
                }
            }
            if (name == "table" && inBody(stack)) {
                if (++tableDepth > PaperLimits::kMaxTableDepth) {
                    *error_ = QStringLiteral("文件 %1 里的表格一层套一层，超过了 %2 层，不像是一份试卷，没有导入。"
                                             "请检查这个文件，把表格改成普通段落后再导入。")
                                  .arg(shownPath(path_))
                                  .arg(PaperLimits::kMaxTableDepth);
                    return false;
                }
                if (tableDepth == 1) {
                    ++tables;
                    row = -1;
                }
                stack.emplace_back("table");
                continue;
            }
            if (name == "table-row" && tableDepth == 1) {
                ++row;
                cell = -1;
            } else if ((name == "table-cell" || name == "covered-table-cell") && tableDepth == 1) {
                ++cell;
            } else if (name == "list" && inBody(stack)) {
                if (listDepth++ == 0) {
                    bodyList = attr(xml, "style-name");
                    if (bodyList.isEmpty())
                        bodyList = lastListStyle;
                    const bool continues = attr(xml, "continue-numbering") == QLatin1String("true")
                                        || !attr(xml, "continue-list").isEmpty();
                    if (!continues)
                        counters_.remove(bodyList);
                    lastListStyle = bodyList;
                }
            } else if (name == "list-item" && listDepth > 0) {
                bool ok = false;
                const int start = attr(xml, "start-value").toInt(&ok);
                itemStart = ok ? start : 0;
                itemNumbered = false;
            } else if (name == "list-header") {
                itemNumbered = true;
            } else if ((name == "p" || name == "h") && inBody(stack)) {
                if (builder_.inParagraph()) {
                    ++nested;
                    if (!builder_.append(QStringLiteral("\n")))
                        return false;
                } else {
                    builder_.begin();
                    if (tableDepth > 0)
                        builder_.setTablePlace(tables, std::max(row, 0), std::max(cell, 0));
                    if (listDepth > 0 && !itemNumbered) {
                        itemNumbered = true;
                        builder_.setAutoNumber(numberText(bodyList, listDepth - 1, itemStart));
                    }
                    const QString style = attr(xml, "style-name");
                    underlines.clear();
                    underlines.push_back(underlineStyles_.contains(style));
                }
            } else if (name == "span" && builder_.inParagraph()) {
                underlines.push_back(underlineStyles_.contains(attr(xml, "style-name"))
                                     || (!underlines.empty() && underlines.back()));
            } else if (builder_.inParagraph() && (name == "s" || name == "tab" || name == "line-break")) {
                builder_.setUnderline(!underlines.empty() && underlines.back());
                QString text;
                if (name == "s") {
                    bool ok = false;
                    const int c = attr(xml, "c").toInt(&ok);
                    text = QString(ok ? std::clamp(c, 1, 1024) : 1, u' ');
                } else {
                    text = name == "tab" ? QStringLiteral("\t") : QStringLiteral("\n");
                }
                if (!builder_.append(text))
                    return false;
            } else if (name == "image" && builder_.inParagraph()) {
                const QString href = attr(xml, "href");
                if (!href.isEmpty() && !picture(href))
                    return false;
            }
            stack.emplace_back(name.toByteArray());
        }
    }

    // Inside office:text, where the page's content is.
    static bool inBody(const std::vector<QByteArray>& stack)
    {
        return stack.size() >= 3 && stack[1] == "body" && stack[2] == "text";
    }
};

} // namespace

bool parseOdt(const QByteArray& bytes, const QString& filePath, PaperDocument* document, QString* error)
{
    error->clear();
    OdtReader reader(bytes, filePath, document, error);
    return reader.read();
}
