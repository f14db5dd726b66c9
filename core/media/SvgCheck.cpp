#include "core/media/SvgCheck.h"

#include <QList>
#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>

namespace {

bool fail(QString* problem, const QString& why)
{
    *problem = why;
    return false;
}

QString shortened(const QString& text)
{
    const QString one = text.simplified();
    return one.size() > 60 ? one.left(60) + QStringLiteral("…") : one;
}

// A picture in a data: URI the renderer decodes itself. An SVG inside an SVG
// is not one of them: it would be drawn by the same renderer, past these checks.
bool isDataPicture(const QString& value)
{
    static const QRegularExpression picture(QStringLiteral(R"(^data:\s*image/(png|jpeg|jpg|gif|bmp|webp)\s*[;,])"),
                                            QRegularExpression::CaseInsensitiveOption);
    return picture.match(value).hasMatch();
}

// A reference that stays in the file: to one of its own elements, or to a
// picture it carries in a data: URI.
bool staysInside(const QString& reference)
{
    const QString value = reference.trimmed();
    return value.startsWith(u'#') || isDataPicture(value);
}

QString outsideReference(const QString& target)
{
    if (target.trimmed().startsWith(QStringLiteral("data:"), Qt::CaseInsensitive))
        return QStringLiteral("SVG 图片里嵌着“%1”，放映时只画嵌在里面的 PNG、JPEG、GIF、BMP 或 WebP 图片").arg(shortened(target));
    return QStringLiteral("SVG 图片引用了它外面的“%1”，放映时不会去读它").arg(shortened(target));
}

// A url() in a presentation attribute's value or in style text that leaves the file.
bool checkUrls(const QString& text, QString* problem)
{
    // Most values are numbers and colours: the pattern runs only where it can match.
    if (!text.contains(QStringLiteral("url"), Qt::CaseInsensitive))
        return true;
    static const QRegularExpression url(QStringLiteral(R"(url\(\s*(["']?)(.*?)\1\s*\))"),
                                        QRegularExpression::CaseInsensitiveOption
                                            | QRegularExpression::DotMatchesEverythingOption);
    for (QRegularExpressionMatchIterator it = url.globalMatch(text); it.hasNext();) {
        const QString target = it.next().captured(2);
        if (!staysInside(target))
            return fail(problem, outsideReference(target));
    }
    return true;
}

// Style text, of a style element or attribute: an @import, or a url() that leaves the file.
bool checkStyleText(const QString& text, QString* problem)
{
    static const QRegularExpression import(QStringLiteral(R"(@import\s*(?:url\(\s*)?["']?([^"');\s]*))"),
                                           QRegularExpression::CaseInsensitiveOption);
    if (const QRegularExpressionMatch m = import.match(text); m.hasMatch())
        return fail(problem, outsideReference(m.captured(1).isEmpty() ? QStringLiteral("@import") : m.captured(1)));
    if (!checkUrls(text, problem))
        return false;
    // A CSS escape can spell url( or @import so that the patterns above do
    // not see it; drawings never need one.
    if (text.contains(u'\\') && (text.contains(u'(') || text.contains(u'@')))
        return fail(problem, QStringLiteral("SVG 图片的样式里有转义写法（\\），放映时不会照它去读别的文件"));
    return true;
}

// The name without its prefix: the renderer reads names as written, so
// xlink:href, href and any made-up prefix's href are all the same to it.
QString localName(QStringView qualified)
{
    const qsizetype colon = qualified.lastIndexOf(u':');
    return (colon < 0 ? qualified : qualified.mid(colon + 1)).toString();
}

double svgLength(const QString& value)
{
    static const QRegularExpression number(QStringLiteral(R"(^\s*([0-9]*\.?[0-9]+)\s*(px)?\s*$)"));
    const QRegularExpressionMatch m = number.match(value);
    return m.hasMatch() ? m.captured(1).toDouble() : 0;
}

void readSize(const QXmlStreamAttributes& attributes, SvgFacts* facts)
{
    double width = svgLength(attributes.value(QStringLiteral("width")).toString());
    double height = svgLength(attributes.value(QStringLiteral("height")).toString());
    if (width <= 0 || height <= 0) {
        const QStringList box = attributes.value(QStringLiteral("viewBox"))
                                    .toString()
                                    .split(QRegularExpression(QStringLiteral("[\\s,]+")), Qt::SkipEmptyParts);
        width = box.size() == 4 ? box[2].toDouble() : 0;
        height = box.size() == 4 ? box[3].toDouble() : 0;
    }
    if (width > 0 && height > 0 && width < 1e9 && height < 1e9) {
        facts->width = width;
        facts->height = height;
    }
}

// The SVG's own document type: only the W3C's public one, which no renderer
// fetches, and nothing declared inside it.
bool checkDocumentType(const QXmlStreamReader& xml, QString* problem)
{
    if (!xml.entityDeclarations().isEmpty())
        return fail(problem, QStringLiteral("SVG 图片里定义了实体（<!ENTITY>），放映时不会展开它们"));
    if (xml.text().contains(u'['))
        return fail(problem, QStringLiteral("SVG 图片里有它自己的文档类型定义（<!DOCTYPE … [ … ]>），放映时不会读它"));
    const QString publicId = xml.dtdPublicId().toString();
    const QString systemId = xml.dtdSystemId().toString();
    static const QRegularExpression w3c(QStringLiteral(R"(^-//W3C//DTD SVG [0-9.]+( Basic| Tiny)?//EN$)"));
    static const QRegularExpression w3cAddress(QStringLiteral(R"(^https?://www\.w3\.org/Graphics/SVG/[0-9./A-Za-z-]*\.dtd$)"));
    if (!systemId.isEmpty() && !(w3c.match(publicId).hasMatch() && w3cAddress.match(systemId).hasMatch()))
        return fail(problem, QStringLiteral("SVG 图片的文档类型指向它外面的“%1”，放映时不会去读它").arg(shortened(systemId)));
    return true;
}

struct OpenElement {
    QString id;
    bool holdsUse = false;
};

} // namespace

bool inspectSvgText(const QByteArray& bytes, SvgFacts* facts, QString* problem)
{
    *facts = SvgFacts();
    QXmlStreamReader xml(bytes);
    // As the renderer reads it: names as written, prefixes and all, so that
    // an undeclared prefix is no way past the checks.
    xml.setNamespaceProcessing(false);
    QList<OpenElement> open;
    // <use> of an element that itself holds a <use>: ten of ten of ten…
    // draw a billion shapes from a few hundred bytes, and a <use> of its own
    // ancestor never ends. Only a plain element is taken.
    QSet<QString> idsHoldingUse;
    QList<QString> usedIds;
    bool rootSeen = false;
    int elements = 0;
    bool inStyle = false;
    QString styleText;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::DTD:
            if (!checkDocumentType(xml, problem))
                return false;
            break;
        case QXmlStreamReader::EntityReference:
            return fail(problem, QStringLiteral("SVG 图片里用了实体（&%1;），放映时不会展开它们").arg(xml.name().toString()));
        case QXmlStreamReader::ProcessingInstruction:
            if (xml.processingInstructionTarget().compare(QStringLiteral("xml-stylesheet"), Qt::CaseInsensitive) == 0)
                return fail(problem, outsideReference(xml.processingInstructionData().toString()));
            break;
        case QXmlStreamReader::StartElement: {
            const QString name = localName(xml.name());
            if (!rootSeen && name != QStringLiteral("svg"))
                return fail(problem, QStringLiteral("根元素是 <%1>，不是 <svg>").arg(shortened(name)));
            if (!rootSeen)
                readSize(xml.attributes(), facts);
            rootSeen = true;
            if (open.size() >= SvgLimits::kMaxDepth)
                return fail(problem, QStringLiteral("SVG 图片的元素嵌套超过 %1 层").arg(SvgLimits::kMaxDepth));
            if (++elements > SvgLimits::kMaxElements)
                return fail(problem,
                            QStringLiteral("SVG 图片有超过 %1 个元素，画起来太费时间和内存").arg(SvgLimits::kMaxElements));
            const QXmlStreamAttributes attributes = xml.attributes();
            // An animation that sets a reference would make it point outside after the checks.
            if ((name == QStringLiteral("set") || name.startsWith(QStringLiteral("animate")))
                && localName(attributes.value(QStringLiteral("attributeName"))) == QStringLiteral("href"))
                return fail(problem, QStringLiteral("SVG 图片里有改变引用（href）的动画，放映时不会照它去读别的文件"));
            OpenElement element;
            for (const QXmlStreamAttribute& a : attributes) {
                const QString local = localName(a.qualifiedName());
                const QString value = a.value().toString();
                // href in any namespace, xlink's or none, or one made up.
                if ((local == QStringLiteral("href") || local == QStringLiteral("src")) && !staysInside(value))
                    return fail(problem, outsideReference(value));
                if (local == QStringLiteral("id"))
                    element.id = value;
                if (!(local == QStringLiteral("style") ? checkStyleText(value, problem) : checkUrls(value, problem)))
                    return false;
                if (name == QStringLiteral("use") && local == QStringLiteral("href"))
                    usedIds << value.trimmed().mid(1);
            }
            if (name == QStringLiteral("use"))
                for (OpenElement& outer : open)
                    outer.holdsUse = true;
            inStyle = name == QStringLiteral("style");
            styleText.clear();
            open << element;
            break;
        }
        case QXmlStreamReader::Characters:
            if (inStyle)
                styleText += xml.text();
            break;
        case QXmlStreamReader::EndElement: {
            if (inStyle && !checkStyleText(styleText, problem))
                return false;
            inStyle = false;
            if (open.isEmpty())
                break;
            const OpenElement element = open.takeLast();
            if (element.holdsUse && !element.id.isEmpty())
                idsHoldingUse.insert(element.id);
            break;
        }
        default:
            break;
        }
    }
    if (xml.hasError()) {
        if (xml.error() == QXmlStreamReader::PrematureEndOfDocumentError)
            return fail(problem, QStringLiteral("文件不完整（可能没有下载或复制完）"));
        return fail(problem, QStringLiteral("SVG 图片的 XML 第 %1 行有错（%2）").arg(xml.lineNumber()).arg(xml.errorString()));
    }
    if (!rootSeen)
        return fail(problem, QStringLiteral("里面没有 <svg> 元素"));
    for (const QString& id : std::as_const(usedIds))
        if (idsHoldingUse.contains(id))
            return fail(
                problem,
                QStringLiteral("SVG 图片里的 <use> 引用了本身含有 <use> 的元素“%1”，画出来会一层套一层").arg(shortened(id)));
    return true;
}
