/*
 * Turns expat's callbacks into tokens that a caller pulls one by one. next() hands out queued
 * events and, when the queue is empty, has refill() feed expat another slice, during which the
 * handlers add events, attribute pairs and string bytes to three buffers. Those buffers are
 * emptied at each refill, so a view from name() or attribute() must not be kept past the following
 * next(). The first error is kept and ends the stream. The reading and skipping functions all go
 * through walk(), which pulls from next() and counts open elements.
 */
#include "formats/XlsxScanner.h"

#include <expat.h>

#include <vector>

namespace {

// XML nesting in a worksheet is a handful of levels; a file that nests far
// deeper is not a worksheet and would only eat memory.
constexpr int kMaxDepth = 256;
constexpr qsizetype kSlice = 256 * 1024;

// Where an event's strings sit in the slice's arena.
struct Span {
    // An offset and not a pointer, because the arena may move in memory while the slice's later
    // strings are added.
    qsizetype offset = 0;
    qsizetype length = 0;
};

// An element's attribute pairs lie side by side in State::attributes: with 5 pairs already stored,
// an element with 2 more gets attributes 5 and attributeCount 2.
struct Event {
    XmlScanner::Token token;
    Span name;                // start and end elements
    Span text;                // text
    qsizetype attributes = 0; // index of the first attribute pair
    qsizetype attributeCount = 0;
};

// The parser is created without namespace handling, so prefixes arrive as written: "x:row" gives
// "row", and "row" stays whole. The view points into expat's string, which lasts only for the
// callback, so the handlers pass it to keep().
QByteArrayView localName(const char* qualified)
{
    const QByteArrayView name(qualified);
    const qsizetype colon = name.lastIndexOf(':');
    return colon < 0 ? name : name.sliced(colon + 1);
}

QString expatReason(XML_Error code)
{
    switch (code) {
    case XML_ERROR_TAG_MISMATCH:
        return QStringLiteral("结束标记与开始标记不符");
    case XML_ERROR_UNCLOSED_TOKEN:
    case XML_ERROR_NO_ELEMENTS:
    case XML_ERROR_UNCLOSED_CDATA_SECTION:
        return QStringLiteral("文档没有完整结束");
    case XML_ERROR_UNDEFINED_ENTITY:
    case XML_ERROR_BAD_CHAR_REF:
        return QStringLiteral("有无法识别的字符实体");
    case XML_ERROR_INVALID_TOKEN:
        return QStringLiteral("有不合规则的字符或标记");
    case XML_ERROR_JUNK_AFTER_DOC_ELEMENT:
        return QStringLiteral("根元素之后还有内容");
    default:
        return QStringLiteral("格式不对");
    }
}

} // namespace

struct XmlScanner::State {
    std::function<QByteArray()> slices;
    bool fedAny = false;
    XML_Parser parser = nullptr;
    bool finished = false;

    // The events of the slice parsed last, and the strings they point into.
    QByteArray arena;
    std::vector<Event> events;
    std::vector<std::pair<Span, Span>> attributes;
    size_t nextEvent = 0;
    Event current{Token::End, {}, {}, 0, 0};
    int depth = 0;

    QString error;
    QString detail;
    int errorLine = 0;

    Span keep(QByteArrayView text)
    {
        const Span span{arena.size(), text.size()};
        arena.append(text);
        return span;
    }

    // Called from inside a handler. The reason is set before the parser stops, so refill(), which
    // then sees XML_Parse fail, keeps it over expat's general "aborted" code. expat may still make
    // a callback or two after the stop; the check keeps the first reason.
    void stop(const QString& why)
    {
        if (error.isEmpty()) {
            error = why;
            errorLine = int(XML_GetCurrentLineNumber(parser));
        }
        XML_StopParser(parser, XML_FALSE);
    }

    static void onStart(void* data, const XML_Char* name, const XML_Char** attributes)
    {
        auto* s = static_cast<State*>(data);
        if (++s->depth > kMaxDepth) {
            s->stop(QStringLiteral("元素嵌套过深"));
            return;
        }
        Event e{Token::StartElement, s->keep(localName(name)), {}, qsizetype(s->attributes.size()), 0};
        // expat's array alternates names and values and ends at a null name.
        for (const XML_Char** a = attributes; a[0]; a += 2) {
            s->attributes.emplace_back(s->keep(localName(a[0])), s->keep(QByteArrayView(a[1])));
            ++e.attributeCount;
        }
        s->events.push_back(e);
    }

    static void onEnd(void* data, const XML_Char* name)
    {
        auto* s = static_cast<State*>(data);
        --s->depth;
        s->events.push_back(Event{Token::EndElement, s->keep(localName(name)), {}, 0, 0});
    }

    static void onText(void* data, const XML_Char* text, int length)
    {
        auto* s = static_cast<State*>(data);
        // expat hands text over in pieces; the arena ends with the last
        // piece, so a run of text stays one token.
        if (!s->events.empty() && s->events.back().token == Token::Text) {
            // A&amp;B arrives as "A", "&" and "B" and becomes one token of length 3. A run that
            // crosses into the next slice still comes as two tokens, since refill() starts with no
            // events, so readers of text must append.
            s->arena.append(text, length);
            s->events.back().text.length += length;
            return;
        }
        s->events.push_back(Event{Token::Text, {}, s->keep(QByteArrayView(text, length)), 0, 0});
    }

    static void onDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int)
    {
        // A sheet has no document type; its entity declarations could only
        // be used to blow a small file up.
        static_cast<State*>(data)->stop(QStringLiteral("不支持的 DOCTYPE 或声明"));
    }

    // Parses the next slice; false at the end of the input or on an error.
    bool refill()
    {
        arena.clear();
        events.clear();
        attributes.clear();
        nextEvent = 0;
        // One slice may yield no event, for example when it lies inside a single long tag; expat
        // holds the unfinished part until more arrives.
        while (events.empty() && !finished && error.isEmpty()) {
            const QByteArray slice = slices();
            const bool last = slice.isEmpty();
            finished = last;
            // An absent part reads as nothing at all rather than as broken XML.
            if (last && !fedAny)
                break;
            fedAny = true;
            // The last call passes no bytes; it makes expat check that the document was complete.
            const XML_Status status = XML_Parse(parser, slice.constData(), int(slice.size()), last);
            if (status != XML_STATUS_OK && error.isEmpty()) {
                error = expatReason(XML_GetErrorCode(parser));
                detail = QString::fromUtf8(XML_ErrorString(XML_GetErrorCode(parser)));
                errorLine = int(XML_GetCurrentLineNumber(parser));
            }
        }
        // Events gathered before an error are still handed out. next() reports the error at the
        // following refill, when the loop above no longer runs.
        return !events.empty();
    }
};

// 600 KiB go out as slices of 256, 256 and 88 KiB, then an empty one that ends the document.
XmlScanner::XmlScanner(const QByteArray& bytes)
    : XmlScanner([bytes, fed = qsizetype(0)]() mutable {
        // Slices of the bytes the lambda keeps alive, not copies of them.
        const qsizetype length = std::min(kSlice, bytes.size() - fed);
        fed += length;
        return QByteArray::fromRawData(bytes.constData() + fed - length, length);
    })
{
}

XmlScanner::XmlScanner(std::function<QByteArray()> slices)
    : state_(std::make_unique<State>())
{
    State& s = *state_;
    s.slices = std::move(slices);
    s.parser = XML_ParserCreate(nullptr);
    // expat passes this pointer to each handler. State lives on the heap, so its address stays the
    // same for the parser's life.
    XML_SetUserData(s.parser, &s);
    XML_SetElementHandler(s.parser, State::onStart, State::onEnd);
    XML_SetCharacterDataHandler(s.parser, State::onText);
    XML_SetStartDoctypeDeclHandler(s.parser, State::onDoctype);
    XML_SetParamEntityParsing(s.parser, XML_PARAM_ENTITY_PARSING_NEVER);
    s.arena.reserve(2 * kSlice);
}

XmlScanner::~XmlScanner()
{
    XML_ParserFree(state_->parser);
}

XmlScanner::Token XmlScanner::next()
{
    State& s = *state_;
    // An error is final. End repeats too, because finished keeps refill() from asking for more
    // slices.
    if (s.current.token == Token::Error)
        return Token::Error;
    if (s.nextEvent >= s.events.size() && !s.refill()) {
        s.current.token = s.error.isEmpty() ? Token::End : Token::Error;
        return s.current.token;
    }
    s.current = s.events[s.nextEvent++];
    return s.current.token;
}

QByteArrayView XmlScanner::name() const
{
    const State& s = *state_;
    return QByteArrayView(s.arena.constData() + s.current.name.offset, s.current.name.length);
}

// The first match in document order wins, so of r:id and id on one element the one written first
// is returned. Without a match value is left as it was.
bool XmlScanner::attribute(QByteArrayView wanted, QByteArrayView* value) const
{
    const State& s = *state_;
    if (s.current.token != Token::StartElement)
        return false;
    for (qsizetype i = 0; i < s.current.attributeCount; ++i) {
        const auto& [name, text] = s.attributes[size_t(s.current.attributes + i)];
        if (QByteArrayView(s.arena.constData() + name.offset, name.length) == wanted) {
            *value = QByteArrayView(s.arena.constData() + text.offset, text.length);
            return true;
        }
    }
    return false;
}

// On a start or end element the text span is empty, so nothing is added and the result is still
// true.
bool XmlScanner::text(QString* out) const
{
    const State& s = *state_;
    *out += QString::fromUtf8(s.arena.constData() + s.current.text.offset, s.current.text.length);
    return true;
}

// For readChildren() on a row holding c holding v, with both entered, depth goes 1, 2, 3 and the
// three ends bring it to 0, which is the row's own end. A document walk finishes at End instead.
bool XmlScanner::walk(bool inElement, const ChildStep& atChild, const TextStep& atText)
{
    // Entered children close before the element does: their ends only count down.
    int depth = 1;
    for (;;) {
        switch (next()) {
        case Token::StartElement:
            // With no callback each child is entered, which is how readElementText() gathers
            // nested text.
            switch (atChild ? atChild() : Child::Enter) {
            // The callback has already taken the child's end token, so depth must not count this
            // child.
            case Child::Read:
                break;
            case Child::Enter:
                ++depth;
                break;
            case Child::Skip:
                if (!skipElement())
                    return false;
                break;
            case Child::Stop:
                return false;
            }
            break;
        case Token::EndElement:
            if (--depth == 0 && inElement)
                return true;
            break;
        case Token::Text:
            if (atText)
                atText();
            break;
        case Token::End:
            if (!inElement)
                return true;
            // expat has seen the whole document: an element cannot be open.
            state_->error = QStringLiteral("元素没有结束");
            state_->current.token = Token::Error;
            return false;
        case Token::Error:
            return false;
        }
    }
}

bool XmlScanner::readChildren(const ChildStep& atChild, const TextStep& atText)
{
    return walk(true, atChild, atText);
}

bool XmlScanner::readDocument(const ChildStep& atChild, const TextStep& atText)
{
    return walk(false, atChild, atText);
}

bool XmlScanner::readElementText(QString* out)
{
    if (!out)
        return readChildren({});
    return readChildren({}, [this, out] { text(out); });
}

bool XmlScanner::skipElement()
{
    return readElementText(nullptr);
}

bool XmlScanner::hasError() const
{
    return !state_->error.isEmpty();
}

QString XmlScanner::errorString() const
{
    return state_->error;
}

QString XmlScanner::technicalDetail() const
{
    return state_->detail;
}

// Before an error is recorded this is where expat has got to, which can be far past the current
// token because a whole slice is parsed ahead.
int XmlScanner::lineNumber() const
{
    return state_->errorLine > 0 ? state_->errorLine : int(XML_GetCurrentLineNumber(state_->parser));
}

QString XmlScanner::faultIn(const QString& part) const
{
    return QStringLiteral("%1 第 %2 行的 XML 有误（%3）").arg(part).arg(lineNumber()).arg(errorString());
}
