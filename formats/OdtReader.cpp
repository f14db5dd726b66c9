// OpenDocument text (.odt): the paragraphs and headings of content.xml,
// lists numbered by their list styles (content.xml or styles.xml), as are
// paragraphs whose style carries a list style and headings by the outline
// style, tables cell by cell, and the pictures the package holds.
#include "formats/PaperDocument.h"
#include "formats/PaperNumbering.h"

#include "formats/PaperPackage.h"

#include <QHash>
#include <QSet>

#include <array>
#include <vector>

namespace {

// Levels are indexes 0 to 9 in the arrays here, but 1 to 10 in the markup.
constexpr int kLevels = 10;

// A missing attribute and an empty one look the same here; code that must tell them apart asks the
// scanner itself.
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
    // How many levels the number shows, its own included: 2 on the third level shows the second
    // and third.
    int displayLevels = 1;
};

using ListStyle = std::array<ListLevel, kLevels>;

// The outline style's name among the list styles: no list style can be
// called so, a name being an XML name.
const QString kOutline = QStringLiteral("\x01outline");

// What numbering a paragraph style gives: its own list style or outline
// level, or its parent's.
struct ParagraphStyle {
    QString parent;
    bool hasList = false; // an empty list style name takes a parent's away
    QString list;
    // 0 means the style sets none, and the search goes on to its parent.
    int outlineLevel = 0;
};

// Turns a num-format value into the format name formatListNumber is given. The Chinese formats are
// matched by their first character, so "一, 二, 三, ..." gives chineseCounting. An unknown format
// counts in decimal, while an empty one stays empty and shows no number.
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

// Reads both parts with one token loop, readPart, which collects styles and feeds the builder as
// it meets them. Styles and counters are members because they must last from styles.xml into
// content.xml; the state of lists, tables and spans is local to one part.
class OdtReader {
public:
    OdtReader(const QByteArray& bytes, const QString& path, PaperDocument* document, QString* error)
        : package_(bytes, path, QStringLiteral("OpenDocument 文本（.odt）"), QStringLiteral("WPS 或 LibreOffice"), error)
        , path_(path)
        , document_(document)
        , builder_(document, error, path)
    {
    }

    bool read()
    {
        document_->filePath = path_;
        // The order matters: a paragraph's number and underline are settled when it starts, so the
        // shared styles must be known before the body. styles.xml may be absent, content.xml may
        // not.
        return package_.open() && readPart(QStringLiteral("styles.xml"), false) && readPart(QStringLiteral("content.xml"), true);
    }

private:
    PaperPackage package_;
    QString path_;
    PaperDocument* document_;
    PaperBuilder builder_;

    // Names of styles of any family that underline; paragraphs and spans both look here.
    QSet<QString> underlineStyles_;
    QHash<QString, ListStyle> listStyles_;
    QHash<QString, ParagraphStyle> paragraphStyles_;
    // Counting: per list style, each level's current value.
    QHash<QString, std::array<int, kLevels>> counters_;

    bool picture(const QString& href)
    {
        // An address with a scheme or an absolute path points out of the package; "Pictures/a.png"
        // is read from inside it.
        if (href.contains(QStringLiteral("://")) || href.startsWith(u'/'))
            return package_.pictureOutside(builder_.nextNumber(), href);
        PaperPicture picture;
        picture.relationId = href;
        if (!package_.readPicture(QString(), href, builder_.nextNumber(), &picture))
            return false;
        builder_.addPicture(std::move(picture));
        return true;
    }

    // Each call counts one paragraph, so it must run once per numbered paragraph. With starts of 1
    // and two levels shown on the second level, calls for levels 0, 1, 1, 0, 1 give 1, 1.1, 1.2,
    // 2, 2.1. An unknown style or a level out of range gives no text and counts nothing.
    QString numberText(const QString& style, int level, int startValue)
    {
        if (!listStyles_.contains(style) || level < 0 || level >= kLevels)
            return {};
        const ListStyle& list = listStyles_[style];
        auto& counter = counters_[style];
        const ListLevel& own = list[size_t(level)];
        // A start value on the item wins, a level at 0 begins at its own start, and otherwise the
        // count goes up by one. An item with start value 9 shows 9 and the next one 10.
        counter[size_t(level)] = startValue > 0              ? startValue
                               : counter[size_t(level)] == 0 ? own.start
                                                             : counter[size_t(level)] + 1;
        // Back to 0, so the deeper levels begin anew under the next item of this level.
        for (int deeper = level + 1; deeper < kLevels; ++deeper)
            counter[size_t(deeper)] = 0;
        // Tested after counting: a level without a format shows nothing but still moves its own
        // count and resets the deeper ones.
        if (own.format.isEmpty())
            return {};
        QStringList shown;
        // An upper level not yet counted shows its start value, and its counter stays as it is.
        // The lower bound of 0 covers a display count larger than the depth.
        for (int l = std::max(0, level - own.displayLevels + 1); l <= level; ++l)
            shown << formatListNumber(counter[size_t(l)] > 0 ? counter[size_t(l)] : list[size_t(l)].start,
                                      list[size_t(l)].format);
        // Only the paragraph's own level gives prefix and suffix: "(" and ")" around levels 1 and
        // 2 make "(1.2) ".
        return own.prefix + shown.join(u'.') + own.suffix + u' ';
    }

    bool readPart(const QString& part, bool required)
    {
        if (!required && !package_.contains(part))
            return true;
        const std::unique_ptr<ZipPackage::Entry> entry = package_.openPart(part);
        if (!entry)
            return false;
        // The scanner pulls the part piece by piece from entry, which therefore has to outlive it.
        XmlScanner xml([&entry] { return entry->next(); });
        // Names of the open elements, outermost first. Every start that is not skipped whole must
        // be pushed, because each end tag pops one; inBody relies on the positions.
        std::vector<QByteArray> stack;
        std::vector<bool> underlines; // per span, whether it underlines
        QString styleName;            // the style being defined
        QString listStyle;            // the list style being defined
        ListLevel* level = nullptr;
        // Lists in the body: the style of the outermost one, how deep we are,
        // and whether the current item has had its numbered paragraph.
        QString bodyList;
        int listDepth = 0;
        // 0 means the item has no start value and counts on.
        int itemStart = 0;
        bool itemNumbered = true;
        PaperTables tables;
        // Paragraphs open inside the current one, as in a text box.
        int nested = 0;
        // Style of the latest outermost list, used for a list that names none.
        QString lastListStyle;
        for (;;) {
            const XmlScanner::Token t = xml.next();
            if (t == XmlScanner::Token::Error || t == XmlScanner::Token::End) {
                if (!package_.partEnded(*entry, xml, t, part))
                    return false;
                // Closes a paragraph that is still open when the part ends.
                builder_.end();
                return true;
            }
            if (t == XmlScanner::Token::Text) {
                if (builder_.inParagraph()) {
                    QString text;
                    if (!xml.text(&text))
                        return package_.xmlFailed(xml, part);
                    // A line break in the markup is mere white space; real breaks come as
                    // line-break elements.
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
                    // The end of an inner paragraph must not close the outer one, whose text may
                    // go on after it.
                    if (nested > 0)
                        --nested;
                    else
                        builder_.end();
                } else if (name == "span" && !underlines.empty()) {
                    underlines.pop_back();
                } else if (name == "list" && listDepth > 0) {
                    --listDepth;
                } else if (name == "table") {
                    tables.leaveTable();
                } else if (name == "list-style" || name == "outline-style") {
                    listStyle.clear();
                }
                if (!stack.empty())
                    stack.pop_back();
                continue;
            }
            // Notes and comments are not on the page where the question is.
            if (name == "note" || name == "annotation" || name == "tracked-changes") {
                // Takes the element's end tag too, so nothing is pushed for it and the stack stays
                // in step.
                if (!xml.skipElement())
                    return package_.xmlFailed(xml, part);
                continue;
            }
            if (name == "style") {
                styleName = attr(xml, "name");
                if (attr(xml, "family") == QLatin1String("paragraph"))
                    readParagraphStyle(xml, styleName);
            } else if (name == "text-properties" && !styleName.isEmpty()) {
                const QString u = attr(xml, "text-underline-style");
                if (!u.isEmpty() && u != QLatin1String("none"))
                    underlineStyles_.insert(styleName);
            } else if (name == "list-style" || name == "outline-style") {
                // The outline style is filed under a reserved name, where styleNumberText finds it
                // for headings.
                listStyle = name == "outline-style" ? kOutline : attr(xml, "name");
                // A style defined again starts from blank levels, so one in content.xml fully
                // replaces its namesake from styles.xml.
                listStyles_[listStyle] = ListStyle();
            } else if ((name == "list-level-style-number" || name == "list-level-style-bullet" || name == "list-level-style-image"
                        || name == "outline-level-style")
                       && !listStyle.isEmpty()) {
                const int l = attr(xml, "level").toInt() - 1;
                // Levels outside 1 to 10, or a missing level, are ignored. The pointer leads into
                // the hash and holds only until the hash changes.
                level = l >= 0 && l < kLevels ? &listStyles_[listStyle][size_t(l)] : nullptr;
                // Bullet and picture levels keep the empty format, so they count without showing a
                // number.
                if (level && (name == "list-level-style-number" || name == "outline-level-style")) {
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
            // Pushed here by hand, as the continue bypasses the push at the end of the loop.
            if (name == "table" && inBody(stack)) {
                if (!package_.tableDepthAllowed(tables.enterTable()))
                    return false;
                stack.emplace_back("table");
                continue;
            }
            if (name == "table-row") {
                tables.enterRow();
            } else if (name == "table-cell" || name == "covered-table-cell") {
                tables.enterCell();
            } else if (name == "list" && inBody(stack)) {
                // Only the outermost list picks the style and resets the count; inner lists just
                // go a level deeper. After a list of two items, another of the same style starts
                // again at 1, or goes on with 3 when it is marked as continuing.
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
                // Arms one number, which the first paragraph of the item takes.
                itemNumbered = false;
            } else if (name == "list-header") {
                itemNumbered = true;
            } else if ((name == "p" || name == "h") && inBody(stack)) {
                // A paragraph inside an open one joins its text after a line break and gets no
                // number or place of its own.
                if (builder_.inParagraph()) {
                    ++nested;
                    if (!builder_.append(QStringLiteral("\n")))
                        return false;
                } else {
                    builder_.begin();
                    tables.place(builder_);
                    const QString style = attr(xml, "style-name");
                    // Later paragraphs of the same item get no number, and none from their style
                    // either, since that is asked only outside lists.
                    if (listDepth > 0 && !itemNumbered) {
                        itemNumbered = true;
                        builder_.setAutoNumber(numberText(bodyList, listDepth - 1, itemStart));
                    } else if (listDepth == 0) {
                        builder_.setAutoNumber(styleNumberText(xml, name == "h", style));
                    }
                    underlines.clear();
                    // The paragraph's own underline is the bottom entry; spans stack on it and
                    // give way to it when they end.
                    underlines.push_back(underlineStyles_.contains(style));
                }
            } else if (name == "span" && builder_.inParagraph()) {
                // A span inside underlined text stays underlined even if its own style does not
                // underline.
                underlines.push_back(underlineStyles_.contains(attr(xml, "style-name"))
                                     || (!underlines.empty() && underlines.back()));
            } else if (builder_.inParagraph() && (name == "s" || name == "tab" || name == "line-break")) {
                builder_.setUnderline(!underlines.empty() && underlines.back());
                QString text;
                if (name == "s") {
                    bool ok = false;
                    const int c = attr(xml, "c").toInt(&ok);
                    // A missing count means one space; the upper bound keeps a damaged count from
                    // making a huge text.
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

    void readParagraphStyle(const XmlScanner& xml, const QString& name)
    {
        ParagraphStyle style;
        style.parent = attr(xml, "parent-style-name");
        QByteArrayView raw;
        // Asked directly, because an empty list name, which takes the number away, must differ
        // from a missing one.
        style.hasList = xml.attribute("list-style-name", &raw);
        style.list = QString::fromUtf8(raw);
        style.outlineLevel = attr(xml, "default-outline-level").toInt();
        paragraphStyles_.insert(name, style);
    }

    // The list style and outline level a paragraph of style has through its
    // style or the styles it is based on (a loop of parents ends); false
    // when none of them names a list style, not even an empty one.
    bool styleNumbering(const QString& name, QString* list, int* outlineLevel) const
    {
        bool listFound = false;
        QString at = name;
        for (int step = 0; step < 32 && !at.isEmpty(); ++step) {
            const auto it = paragraphStyles_.constFind(at);
            if (it == paragraphStyles_.cend())
                break;
            // List and outline level are searched separately, each taken from the nearest style
            // that sets it. A style with level 2 and no list, based on one with list L and level
            // 1, gives L at level 2.
            if (!listFound && it->hasList) {
                listFound = true;
                *list = it->list;
            }
            if (*outlineLevel <= 0)
                *outlineLevel = it->outlineLevel;
            at = it->parent;
        }
        return listFound;
    }

    // The number of a paragraph outside any list: a heading's by its
    // outline level (in the outline style unless its style carries a list
    // style; an empty list style name takes the number away, as LibreOffice
    // shows it), a paragraph's by the list style its style carries, counted
    // on through the paper as Word counts a numbered style.
    QString styleNumberText(const XmlScanner& xml, bool heading, const QString& style)
    {
        QString list;
        int outline = 0;
        const bool named = styleNumbering(style, &list, &outline);
        bool ok = false;
        const int start = attr(xml, "start-value").toInt(&ok);
        if (heading) {
            if (attr(xml, "is-list-header") == QLatin1String("true") || (named && list.isEmpty()))
                return {};
            const int own = attr(xml, "outline-level").toInt();
            // The heading's own level comes first, then its style's, then 1; a level of 12 is held
            // to 10.
            const int level = std::clamp(own > 0 ? own : outline > 0 ? outline : 1, 1, kLevels);
            return numberText(list.isEmpty() ? kOutline : list, level - 1, ok ? start : 0);
        }
        if (list.isEmpty())
            return {};
        // Without an outline level the paragraph counts on the first level. A start value on the
        // paragraph is not used here, unlike for headings.
        return numberText(list, std::clamp(outline, 1, kLevels) - 1, 0);
    }

    // Inside office:text, where the page's content is.
    static bool inBody(const std::vector<QByteArray>& stack)
    {
        // Tested by position below the root, so paragraphs among the styles, such as page headers
        // in styles.xml, do not count as content.
        return stack.size() >= 3 && stack[1] == "body" && stack[2] == "text";
    }
};

} // namespace

bool parseOdt(const QByteArray& bytes, const QString& filePath, PaperDocument* document, QString* error)
{
    // Cleared before the reader receives the pointer, so a message left from an earlier call
    // cannot pass for one of this reading.
    error->clear();
    OdtReader reader(bytes, filePath, document, error);
    return reader.read();
}
