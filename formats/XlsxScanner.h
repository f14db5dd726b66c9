// A small pull reader for the XML of a workbook's large parts (worksheets and
// shared strings). A general XML reader spends seconds on the 100 MB sheet
// of a big bank; this one only splits tags and text, checks that elements
// nest, and decodes the five predefined entities and character references.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <vector>

class XmlScanner {
public:
    enum class Token { StartElement, EndElement, Text, End, Error };

    explicit XmlScanner(const QByteArray& bytes);

    // A self-closing element comes as a start and then an end element.
    Token next();

    // The element's name without its namespace prefix (start and end elements).
    QByteArrayView name() const { return name_; }
    // The raw value of the current start element's attribute with this local
    // name; false when it has none.
    bool attribute(QByteArrayView localName, QByteArrayView* value) const;
    // The text of a Text token, entities decoded; false on a bad entity.
    bool text(QString* out) const;

    // After a start element: all text up to its end, entities decoded, the
    // text of child elements included; with out null the text is not kept.
    // False (and Error) on bad XML.
    bool readElementText(QString* out);
    // After a start element: moves past its end, keeping nothing.
    bool skipElement();

    bool hasError() const { return !error_.isEmpty(); }
    QString errorString() const { return error_; }
    int lineNumber() const;

    // Decodes &lt; &gt; &amp; &quot; &apos; &#N; &#xN;; false on anything else.
    static bool decode(QByteArrayView raw, QString* out);

private:
    Token fail(const QString& why);

    QByteArray bytes_;
    const char* begin_;
    const char* p_;
    const char* end_;
    Token token_ = Token::End;
    QByteArrayView name_;
    QByteArrayView attributes_;
    QByteArrayView text_;
    bool cdata_ = false;
    bool pendingEnd_ = false;
    std::vector<QByteArrayView> open_;
    QString error_;
    const char* errorAt_ = nullptr;
};
