#include "formats/XlsxScanner.h"

#include <algorithm>
#include <cstring>

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

QByteArrayView localName(QByteArrayView qualified)
{
    const qsizetype colon = qualified.lastIndexOf(':');
    return colon < 0 ? qualified : qualified.sliced(colon + 1);
}

// XML nesting in a worksheet is a handful of levels; a file that nests far
// deeper is not a worksheet and would only eat memory.
constexpr size_t kMaxDepth = 256;

} // namespace

XmlScanner::XmlScanner(const QByteArray& bytes)
    : bytes_(bytes), begin_(bytes_.constData()), p_(begin_), end_(begin_ + bytes_.size())
{
}

XmlScanner::Token XmlScanner::fail(const QString& why)
{
    if (error_.isEmpty()) {
        error_ = why;
        errorAt_ = p_;
    }
    token_ = Token::Error;
    return token_;
}

int XmlScanner::lineNumber() const
{
    const char* at = errorAt_ ? errorAt_ : p_;
    return 1 + int(std::count(begin_, std::min(at, end_), '\n'));
}

XmlScanner::Token XmlScanner::next()
{
    if (token_ == Token::Error)
        return token_;
    if (pendingEnd_) {
        pendingEnd_ = false;
        open_.pop_back();
        token_ = Token::EndElement;
        return token_;
    }
    for (;;) {
        if (p_ >= end_) {
            if (!open_.empty())
                return fail(QStringLiteral("文档在元素 %1 结束之前就断了").arg(QString::fromUtf8(open_.back())));
            token_ = Token::End;
            return token_;
        }
        if (*p_ != '<') {
            const char* start = p_;
            const void* lt = std::memchr(p_, '<', size_t(end_ - p_));
            p_ = lt ? static_cast<const char*>(lt) : end_;
            text_ = QByteArrayView(start, p_ - start);
            cdata_ = false;
            token_ = Token::Text;
            return token_;
        }
        const qsizetype left = end_ - p_;
        if (left >= 4 && std::memcmp(p_, "<!--", 4) == 0) {
            const char* close = static_cast<const char*>(memmem(p_ + 4, size_t(left - 4), "-->", 3));
            if (!close)
                return fail(QStringLiteral("注释没有结束"));
            p_ = close + 3;
            continue;
        }
        if (left >= 9 && std::memcmp(p_, "<![CDATA[", 9) == 0) {
            const char* close = static_cast<const char*>(memmem(p_ + 9, size_t(left - 9), "]]>", 3));
            if (!close)
                return fail(QStringLiteral("CDATA 段没有结束"));
            text_ = QByteArrayView(p_ + 9, close - (p_ + 9));
            p_ = close + 3;
            cdata_ = true;
            token_ = Token::Text;
            return token_;
        }
        if (left >= 2 && p_[1] == '?') {
            const char* close = static_cast<const char*>(memmem(p_ + 2, size_t(left - 2), "?>", 2));
            if (!close)
                return fail(QStringLiteral("处理指令没有结束"));
            p_ = close + 2;
            continue;
        }
        if (left >= 2 && p_[1] == '!')
            return fail(QStringLiteral("不支持的 DOCTYPE 或声明"));

        if (left >= 2 && p_[1] == '/') {
            const char* start = p_ + 2;
            const char* q = start;
            while (q < end_ && *q != '>' && !isSpace(*q))
                ++q;
            const QByteArrayView qualified(start, q - start);
            while (q < end_ && isSpace(*q))
                ++q;
            if (q >= end_ || *q != '>')
                return fail(QStringLiteral("结束标记没有闭合"));
            p_ = q + 1;
            if (open_.empty() || open_.back() != qualified)
                return fail(QStringLiteral("结束标记 %1 与开始标记不符").arg(QString::fromUtf8(qualified)));
            open_.pop_back();
            name_ = localName(qualified);
            token_ = Token::EndElement;
            return token_;
        }

        const char* start = p_ + 1;
        const char* q = start;
        while (q < end_ && *q != '>' && *q != '/' && !isSpace(*q))
            ++q;
        const QByteArrayView qualified(start, q - start);
        if (qualified.isEmpty())
            return fail(QStringLiteral("标记没有名字"));
        const char* attributesStart = q;
        char quote = 0;
        while (q < end_) {
            if (quote) {
                if (*q == quote)
                    quote = 0;
            } else if (*q == '"' || *q == '\'') {
                quote = *q;
            } else if (*q == '>') {
                break;
            }
            ++q;
        }
        if (q >= end_)
            return fail(QStringLiteral("标记 %1 没有闭合").arg(QString::fromUtf8(qualified)));
        const bool selfClosing = q > attributesStart && q[-1] == '/';
        attributes_ = QByteArrayView(attributesStart, (selfClosing ? q - 1 : q) - attributesStart);
        p_ = q + 1;
        if (open_.size() >= kMaxDepth)
            return fail(QStringLiteral("元素嵌套过深"));
        open_.push_back(qualified);
        pendingEnd_ = selfClosing;
        name_ = localName(qualified);
        token_ = Token::StartElement;
        return token_;
    }
}

bool XmlScanner::attribute(QByteArrayView wanted, QByteArrayView* value) const
{
    const char* q = attributes_.data();
    const char* end = q + attributes_.size();
    while (q < end) {
        while (q < end && isSpace(*q))
            ++q;
        const char* nameStart = q;
        while (q < end && *q != '=' && !isSpace(*q))
            ++q;
        const QByteArrayView name(nameStart, q - nameStart);
        while (q < end && isSpace(*q))
            ++q;
        if (q >= end || *q != '=')
            return false;
        ++q;
        while (q < end && isSpace(*q))
            ++q;
        if (q >= end || (*q != '"' && *q != '\''))
            return false;
        const char quote = *q++;
        const char* valueStart = q;
        while (q < end && *q != quote)
            ++q;
        if (q >= end)
            return false;
        if (localName(name) == wanted) {
            *value = QByteArrayView(valueStart, q - valueStart);
            return true;
        }
        ++q;
    }
    return false;
}

bool XmlScanner::decode(QByteArrayView raw, QString* out)
{
    if (!raw.contains('&')) {
        *out += QString::fromUtf8(raw);
        return true;
    }
    qsizetype from = 0;
    for (;;) {
        const qsizetype amp = raw.indexOf('&', from);
        if (amp < 0) {
            *out += QString::fromUtf8(raw.sliced(from));
            return true;
        }
        *out += QString::fromUtf8(raw.sliced(from, amp - from));
        const qsizetype semi = raw.indexOf(';', amp);
        if (semi < 0 || semi - amp > 12)
            return false;
        const QByteArrayView entity = raw.sliced(amp + 1, semi - amp - 1);
        if (entity == "lt")
            *out += u'<';
        else if (entity == "gt")
            *out += u'>';
        else if (entity == "amp")
            *out += u'&';
        else if (entity == "quot")
            *out += u'"';
        else if (entity == "apos")
            *out += u'\'';
        else if (entity.startsWith('#')) {
            bool ok = false;
            const uint code = entity.startsWith("#x") ? entity.sliced(2).toUInt(&ok, 16) : entity.sliced(1).toUInt(&ok, 10);
            if (!ok || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
                return false;
            const char32_t c = code;
            *out += QString::fromUcs4(&c, 1);
        } else {
            return false;
        }
        from = semi + 1;
    }
}

bool XmlScanner::text(QString* out) const
{
    if (cdata_) {
        *out += QString::fromUtf8(text_);
        return true;
    }
    return decode(text_, out);
}

bool XmlScanner::readElementText(QString* out)
{
    int depth = 1;
    for (;;) {
        switch (next()) {
        case Token::StartElement:
            ++depth;
            break;
        case Token::EndElement:
            if (--depth == 0)
                return true;
            break;
        case Token::Text:
            if (out && !text(out)) {
                fail(QStringLiteral("有无法识别的字符实体"));
                return false;
            }
            break;
        case Token::End:
        case Token::Error:
            fail(QStringLiteral("元素没有结束"));
            return false;
        }
    }
}

bool XmlScanner::skipElement()
{
    return readElementText(nullptr);
}
