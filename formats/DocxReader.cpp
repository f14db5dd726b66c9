// Word documents (.docx, as Word and WPS save them): the paragraphs of
// word/document.xml with their runs, and the numbers automatic numbering
// (word/numbering.xml) shows in front of them, counted as Word counts.
#include "formats/PaperDocument.h"
#include "formats/PaperNumbering.h"

#include "core/files/Files.h"
#include "formats/PaperPackage.h"

#include <QHash>
#include <QSet>

#include <array>
#include <functional>
#include <vector>

namespace {

// Levels are indexed 0 to 8 here, while the placeholders in a level's text run from %1 to %9, so
// %k refers to index k - 1.
constexpr int kLevels = 9;
constexpr qint64 kMaxSmallPartBytes = 16ll << 20; // relationships, styles, numbering

// A missing attribute and an empty one both come back as an empty string, so callers test
// isEmpty() and need no separate check for presence.
QString attr(const XmlScanner& xml, QByteArrayView name)
{
    QByteArrayView raw;
    return xml.attribute(name, &raw) ? QString::fromUtf8(raw) : QString();
}

// The fallback covers a missing attribute as well as text that is no int. Callers looking for a
// level index pass -1, which their range checks then refuse.
int intAttr(const XmlScanner& xml, QByteArrayView name, int fallback)
{
    bool ok = false;
    const int n = attr(xml, name).toInt(&ok);
    return ok ? n : fallback;
}

// The initial values stand for elements the file leaves out. textSet tells a level with no
// lvlText, which gets a made-up text, from one whose lvlText is empty and shows nothing.
struct Level {
    int start = 1;
    QString format = QStringLiteral("decimal");
    QString text;
    bool textSet = false;
    QString suffix = QStringLiteral("tab");
};

// A non-empty numStyleLink means the levels to use are in another definition; readNumbering
// follows it and stores the result in resolved_.
struct AbstractNum {
    std::array<Level, kLevels> levels;
    QString numStyleLink;
};

// What a paragraph's numId refers to: a shared definition plus, by level index, the start values
// this instance sets differently.
struct NumInstance {
    QString abstractId;
    QHash<int, int> startOverrides;
};

struct Relationship {
    QString target;
    bool external = false;
};

// Loads the three small parts into hashes first, then streams the body once and hands paragraphs,
// numbers and pictures to builder_ as they come. The counters advance during that pass, so numbers
// depend on paragraphs being met in document order.
class DocxReader {
public:
    DocxReader(const QByteArray& bytes, const QString& path, PaperDocument* document, QString* error)
        : package_(bytes, path, QStringLiteral("Word 文档（.docx）"), QStringLiteral("Word 或 WPS"), error)
        , path_(path)
        , document_(document)
        , error_(error)
        , builder_(document, error, path)
    {
    }

    // The order matters. readNumbering resolves style links through styleNumbering_, so the styles
    // must be read before it, and readBody needs all three tables because it works out numbers and
    // pictures while streaming. The first step that fails ends the read.
    bool read()
    {
        document_->filePath = path_;
        return package_.open() && readRelationships() && readStyles() && readNumbering() && readBody();
    }

private:
    PaperPackage package_;
    QString path_;
    PaperDocument* document_;
    QString* error_;
    PaperBuilder builder_;

    QHash<QString, Relationship> relationships_;
    QHash<QString, std::pair<QString, int>> styleNumbering_; // style id -> (numId, ilvl)
    QHash<QString, AbstractNum> abstracts_;
    QHash<QString, NumInstance> nums_;
    // The id may have no definition behind it when a link leads nowhere; numberFor checks for that
    // and shows no number.
    QHash<QString, QString> resolved_; // numId -> abstractNum id with the levels

    // Counting: per abstract list, the current value of each level.
    struct Counter {
        // A value counts only while its used flag is set. Clearing the flag is how a level is made
        // to begin again from its start.
        std::array<int, kLevels> values{};
        std::array<bool, kLevels> used{};
    };
    // Keyed by abstract id rather than numId, so two lists built on one definition go on with the
    // same count.
    QHash<QString, Counter> counters_;
    // The numIds whose start overrides are already in the counters. Applying them again at each
    // paragraph would restart the list every time.
    QSet<QString> overridesApplied_;

    // Each start element of a small part, to visit; a missing part has none.
    bool eachStartElement(const QString& part, const std::function<void(XmlScanner&)>& visit)
    {
        QByteArray bytes;
        if (!package_.readWhole(part, kMaxSmallPartBytes, false, &bytes))
            return false;
        if (bytes.isEmpty())
            return true;
        XmlScanner xml(bytes);
        for (;;) {
            const XmlScanner::Token t = xml.next();
            if (t == XmlScanner::Token::End)
                return true;
            if (t == XmlScanner::Token::Error)
                return package_.xmlFailed(xml, part);
            if (t == XmlScanner::Token::StartElement)
                visit(xml);
        }
    }

    bool readRelationships()
    {
        return eachStartElement(QStringLiteral("word/_rels/document.xml.rels"), [this](XmlScanner& xml) {
            if (xml.name() == "Relationship")
                relationships_.insert(
                    attr(xml, "Id"),
                    Relationship{attr(xml, "Target"),
                                 attr(xml, "TargetMode").compare(QStringLiteral("External"), Qt::CaseInsensitive) == 0});
        });
    }

    bool readStyles()
    {
        // Lives outside the visitor because the numbering elements arrive in later calls than
        // their style. It is empty until the first style element, so defaults listed before that
        // are passed over.
        QString style;
        return eachStartElement(QStringLiteral("word/styles.xml"), [this, &style](XmlScanner& xml) {
            const QByteArrayView name = xml.name();
            if (name == "style")
                style = attr(xml, "styleId");
            else if (name == "numId" && !style.isEmpty())
                styleNumbering_[style].first = attr(xml, "val");
            else if (name == "ilvl" && !style.isEmpty())
                styleNumbering_[style].second = intAttr(xml, "val", 0);
        });
    }

    bool readNumbering()
    {
        // These point at values inside the hashes, and an insertion may move those. Each pointer
        // is therefore replaced in the same statement that inserts into its hash; code that adds
        // entries elsewhere must keep to that.
        AbstractNum* abstract = nullptr;
        NumInstance* num = nullptr;
        Level* level = nullptr;
        int overrideLevel = -1;
        const bool read = eachStartElement(QStringLiteral("word/numbering.xml"), [&](XmlScanner& xml) {
            const QByteArrayView name = xml.name();
            if (name == "abstractNum") {
                abstract = &abstracts_[attr(xml, "abstractNumId")];
                num = nullptr;
                level = nullptr;
            } else if (name == "num") {
                num = &nums_[attr(xml, "numId")];
                // With abstract cleared, a lvl nested in this num's lvlOverride matches no branch,
                // so it cannot overwrite the definition that other lists share.
                abstract = nullptr;
                level = nullptr;
            } else if (name == "lvl" && abstract) {
                const int i = intAttr(xml, "ilvl", -1);
                // An index outside 0 to 8 leaves level null, and the conditions below then ignore
                // that level's children.
                level = i >= 0 && i < kLevels ? &abstract->levels[size_t(i)] : nullptr;
            } else if (name == "numStyleLink" && abstract) {
                abstract->numStyleLink = attr(xml, "val");
            } else if (name == "start" && level) {
                level->start = intAttr(xml, "val", 1);
            } else if (name == "numFmt" && level) {
                level->format = attr(xml, "val");
            } else if (name == "lvlText" && level) {
                level->text = attr(xml, "val");
                level->textSet = true;
            } else if (name == "suff" && level) {
                level->suffix = attr(xml, "val");
            } else if (name == "abstractNumId" && num) {
                num->abstractId = attr(xml, "val");
            } else if (name == "lvlOverride" && num) {
                overrideLevel = intAttr(xml, "ilvl", -1);
            } else if (name == "startOverride" && num && overrideLevel >= 0 && overrideLevel < kLevels) {
                num->startOverrides.insert(overrideLevel, intAttr(xml, "val", 1));
            }
        });
        if (!read)
            return false;
        // A list that takes its levels from a numbering style: follow the
        // links to the definition, refusing a chain that comes back on itself.
        for (auto it = nums_.cbegin(); it != nums_.cend(); ++it) {
            // One link takes several steps: the definition names a style, the style names a numId,
            // and that num names the next definition. With num 3 on definition 7, 7 linked to a
            // style using num 5, and num 5 on definition 2, num 3 resolves to 2.
            QString abstractId = it->abstractId;
            QSet<QString> seen;
            while (abstracts_.contains(abstractId) && !abstracts_[abstractId].numStyleLink.isEmpty()) {
                // The size test also stops a chain that does not repeat but is too long: with 17
                // definitions already followed, one more linked definition is refused.
                if (seen.contains(abstractId) || seen.size() > 16) {
                    *error_ = QStringLiteral("文件 %1 的自动编号定义（word/numbering.xml）引用了它自己，读不出题号，没有导入。"
                                             "请在 Word 或 WPS 里把编号改成普通编号，或另存为新文件后再导入。")
                                  .arg(shownPath(path_));
                    return false;
                }
                seen.insert(abstractId);
                const QString numId = styleNumbering_.value(abstracts_[abstractId].numStyleLink).first;
                // value() rather than [], since [] would insert a missing numId into the hash this
                // loop is iterating over.
                abstractId = nums_.value(numId).abstractId;
            }
            resolved_.insert(it.key(), abstractId);
        }
        return true;
    }

    // The number the paragraph shows, counting it.
    QString numberFor(const QString& numId, int ilvl)
    {
        // In Word a numId of 0 switches numbering off for the paragraph, so it yields no number
        // even when the style has a list.
        if (numId.isEmpty() || numId == QLatin1String("0") || !resolved_.contains(numId))
            return {};
        const QString abstractId = resolved_.value(numId);
        if (!abstracts_.contains(abstractId))
            return {};
        const AbstractNum& abstract = abstracts_[abstractId];
        // The level comes straight from the file and indexes the arrays below, so it is forced
        // into 0 to 8.
        ilvl = std::clamp(ilvl, 0, kLevels - 1);
        Counter& counter = counters_[abstractId];
        const NumInstance& num = nums_[numId];
        if (!overridesApplied_.contains(numId)) {
            overridesApplied_.insert(numId);
            for (auto o = num.startOverrides.cbegin(); o != num.startOverrides.cend(); ++o) {
                // One less than the wanted start, because the count below adds one before showing:
                // an override of 5 stores 4, and a first paragraph at that level shows 5. Setting
                // used keeps the definition's own start from replacing it.
                counter.values[size_t(o.key())] = o.value() - 1;
                counter.used[size_t(o.key())] = true;
            }
        }
        const auto l = size_t(ilvl);
        // A level not counted yet, or cleared by a higher one, begins at its start, again less one
        // for the increment below.
        if (!counter.used[l]) {
            counter.values[l] = abstract.levels[l].start - 1;
            counter.used[l] = true;
        }
        // The count stops at 1048576 and repeats from there. Clearing the deeper levels restarts
        // them: with starts of 1 and the text %1.%2 on the second level, paragraphs at levels 0,
        // 1, 1, 0, 1 show 1, 1.1, 1.2, 2, 2.1.
        counter.values[l] = std::min(counter.values[l] + 1, 1 << 20);
        for (size_t deeper = l + 1; deeper < size_t(kLevels); ++deeper)
            counter.used[deeper] = false;

        const Level& level = abstract.levels[l];
        // Tested after counting on purpose: a paragraph that shows no number still advances its
        // level and restarts the deeper ones.
        if (level.format == QLatin1String("none"))
            return {};
        // The arg() call replaces the inner %1 and leaves the outer percent sign, so level 0 gets
        // the text "%1." and level 1 gets "%2.".
        QString text = level.textSet ? level.text : QStringLiteral("%%1.").arg(ilvl + 1);
        if (level.format == QLatin1String("bullet"))
            return {};
        for (int k = kLevels; k >= 1; --k) {
            const QString placeholder = QStringLiteral("%%1").arg(k);
            if (!text.contains(placeholder))
                continue;
            const auto ki = size_t(k - 1);
            // A level with no paragraph yet shows its start instead of 0. If a list opens at level
            // 1 with the text %1.%2 and starts of 1, the number is 1.1; level 0 stays unused, so
            // its first own paragraph is also 1.
            const int value = counter.used[ki] ? counter.values[ki] : abstract.levels[ki].start;
            text.replace(placeholder, formatListNumber(value, abstract.levels[ki].format));
        }
        if (text.isEmpty())
            return {};
        // A tab and a space after the number both become one space.
        return level.suffix == QLatin1String("nothing") ? text : text + u' ';
    }

    // The part a relationship names, or empty with *error set when it
    // points outside the package.
    bool pictureFor(const QString& id, PaperPicture* picture)
    {
        // False with *error still empty: an unknown id is no failure, and readBody carries on
        // without the picture.
        if (!relationships_.contains(id))
            return false;
        const Relationship& rel = relationships_[id];
        if (rel.external)
            return package_.pictureOutside(builder_.nextNumber(), rel.target);
        picture->relationId = id;
        // A target from the package's root, or from word/ where document.xml is.
        const bool fromRoot = QString(rel.target).replace(u'\\', u'/').startsWith(u'/');
        return package_.readPicture(fromRoot ? QString() : QStringLiteral("word"), rel.target, builder_.nextNumber(), picture);
    }

    bool readBody()
    {
        const QString part = QStringLiteral("word/document.xml");
        const std::unique_ptr<ZipPackage::Entry> entry = package_.openPart(part);
        if (!entry)
            return false;
        // The scanner draws its input from entry through a reference, so entry must outlive it.
        XmlScanner xml([&entry] { return entry->next(); });
        std::vector<QByteArray> stack;
        PaperTables tables;
        int nestedParagraphs = 0;
        QString numId;
        int ilvl = 0;
        bool hasNumId = false;
        bool runUnderline = false;
        // Name of an enclosing element, or empty beyond the root. At a start element or text,
        // parent(0) is the innermost open element. At an end element the closing one is still on
        // the stack, so parent(0) is that element itself and parent(1) its parent.
        auto parent = [&stack](size_t up) -> QByteArrayView {
            return stack.size() > up ? QByteArrayView(stack[stack.size() - 1 - up]) : QByteArrayView();
        };
        for (;;) {
            const XmlScanner::Token t = xml.next();
            if (t == XmlScanner::Token::Error || t == XmlScanner::Token::End) {
                // Both a normal end and a scan error go through partEnded, and the last paragraph
                // is closed only if it accepts the part.
                if (!package_.partEnded(*entry, xml, t, part))
                    return false;
                builder_.end();
                return true;
            }
            if (t == XmlScanner::Token::Text) {
                // Text counts only in a t directly inside a run, which leaves out white space
                // between elements and field instructions.
                if (parent(0) == "t" && parent(1) == "r") {
                    QString text;
                    if (!xml.text(&text))
                        return package_.xmlFailed(xml, part);
                    builder_.setUnderline(runUnderline);
                    if (!builder_.append(text))
                        return false;
                }
                continue;
            }
            if (t == XmlScanner::Token::EndElement) {
                const QByteArrayView name = xml.name();
                if (name == "p") {
                    // The end of a nested paragraph must not close the outer one, whose text may
                    // still continue.
                    if (nestedParagraphs > 0)
                        --nestedParagraphs;
                    else
                        builder_.end();
                } else if (name == "pPr" && parent(1) == "p" && nestedParagraphs == 0) {
                    // Decided at the end of pPr, when style, numId and ilvl have all been seen
                    // whatever their order. The paragraph's own values win over the style's: with
                    // a style of list 5, level 1, a paragraph giving only ilvl 2 is numbered in
                    // list 5 at level 2.
                    QString effectiveNum = numId;
                    if (!hasNumId && !paragraphStyle_.isEmpty() && styleNumbering_.contains(paragraphStyle_)) {
                        effectiveNum = styleNumbering_.value(paragraphStyle_).first;
                        if (!hasIlvl_)
                            ilvl = styleNumbering_.value(paragraphStyle_).second;
                    }
                    // numberFor advances the counter, so it must run once per paragraph and no
                    // more.
                    builder_.setAutoNumber(numberFor(effectiveNum, ilvl));
                } else if (name == "tbl") {
                    tables.leaveTable();
                }
                if (!stack.empty())
                    stack.pop_back();
                continue;
            }
            // A start element.
            const QByteArrayView name = xml.name();
            // Word keeps an older copy of a drawing's text for other programs,
            // and deleted revisions stay in the file: neither is on the page.
            if (name == "Fallback" || name == "del" || name == "sectPr" || name == "moveFrom") {
                // The skip takes in the matching end tag, so the name is not pushed and the stack
                // stays balanced.
                if (!xml.skipElement())
                    return package_.xmlFailed(xml, part);
                continue;
            }
            if (name == "tbl") {
                if (!package_.tableDepthAllowed(tables.enterTable()))
                    return false;
            } else if (name == "tr") {
                tables.enterRow();
            } else if (name == "tc") {
                tables.enterCell();
            } else if (name == "p") {
                if (builder_.inParagraph()) {
                    // A paragraph inside an open one, as in a text box, joins the outer paragraph
                    // on a new line. Its own style and numbering are ignored while the depth is
                    // above zero.
                    ++nestedParagraphs;
                    if (!builder_.append(QStringLiteral("\n")))
                        return false;
                } else {
                    builder_.begin();
                    tables.place(builder_);
                    // Without this reset, a paragraph that names no list or style would take over
                    // those of the one before it.
                    numId.clear();
                    hasNumId = false;
                    hasIlvl_ = false;
                    ilvl = 0;
                    paragraphStyle_.clear();
                }
            } else if (nestedParagraphs == 0 && parent(0) == "pPr" && name == "pStyle") {
                paragraphStyle_ = attr(xml, "val");
            } else if (nestedParagraphs == 0 && parent(0) == "numPr" && name == "numId") {
                numId = attr(xml, "val");
                hasNumId = true;
            } else if (nestedParagraphs == 0 && parent(0) == "numPr" && name == "ilvl") {
                ilvl = intAttr(xml, "val", 0);
                hasIlvl_ = true;
            } else if (name == "r") {
                runUnderline = false;
            } else if (name == "u" && parent(0) == "rPr" && parent(1) == "r") {
                const QString val = attr(xml, "val");
                // A u element with no val also counts as underlined. The parent test above leaves
                // out the rPr inside pPr, which formats the paragraph mark and not the text.
                runUnderline = val != QLatin1String("none");
            } else if (parent(0) == "r" && (name == "tab" || name == "br" || name == "cr" || name == "noBreakHyphen")) {
                builder_.setUnderline(runUnderline);
                if (!builder_.append(name == "tab"             ? QStringLiteral("\t")
                                     : name == "noBreakHyphen" ? QStringLiteral("-")
                                                               : QStringLiteral("\n")))
                    return false;
            } else if (name == "blip" || name == "imagedata") {
                // A blip names its picture in embed, or in link when the picture is not stored in
                // the document; the older imagedata uses id.
                QString id = attr(xml, name == "blip" ? "embed" : "id");
                if (id.isEmpty() && name == "blip")
                    id = attr(xml, "link");
                PaperPicture picture;
                if (!id.isEmpty() && pictureFor(id, &picture))
                    builder_.addPicture(std::move(picture));
                else if (!error_->isEmpty())
                    return false;
            }
            // Pushed last, so that parent() in the branches above means the enclosing element. The
            // name is copied because the view does not own its bytes.
            stack.emplace_back(name.toByteArray());
        }
    }

    QString paragraphStyle_;
    bool hasIlvl_ = false;
};

} // namespace

bool parseDocx(const QByteArray& bytes, const QString& filePath, PaperDocument* document, QString* error)
{
    // readBody tells a real picture failure from a missing relationship by whether *error is
    // empty, so text left from an earlier call would end the read wrongly.
    error->clear();
    DocxReader reader(bytes, filePath, document, error);
    return reader.read();
}
