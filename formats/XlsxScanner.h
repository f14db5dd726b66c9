// A pull reader over expat for the XML of a workbook's large parts
// (worksheets, shared strings, an .ods content.xml): the readers walk the
// elements they want and skip the rest, while expat does the parsing.
// Input is parsed a slice at a time, so only a slice's events are held.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <functional>
#include <memory>

class XmlScanner {
public:
    enum class Token { StartElement, EndElement, Text, End, Error };

    explicit XmlScanner(const QByteArray& bytes);
    // Input that arrives in slices (an entry unpacked as it is read): each
    // call gives the next slice, and an empty one ends the document.
    explicit XmlScanner(std::function<QByteArray()> slices);
    ~XmlScanner();
    XmlScanner(const XmlScanner&) = delete;
    XmlScanner& operator=(const XmlScanner&) = delete;

    // A self-closing element comes as a start and then an end element.
    Token next();

    // The element's name without its namespace prefix (start and end elements).
    QByteArrayView name() const;
    // The value, entities decoded, of the current start element's attribute
    // with this local name; false when it has none.
    bool attribute(QByteArrayView localName, QByteArrayView* value) const;
    // Appends the text of a Text token.
    bool text(QString* out) const;

    // What a walk over an element's children does with the child element
    // it has just shown its callback.
    enum class Child {
        Read,  // the callback read the child to its end itself
        Enter, // the child's own children are walked as if they were the parent's
        Skip,  // passed over whole
        Stop,  // the walk ends here; the callback has said why, or the XML broke
    };
    using ChildStep = std::function<Child()>;
    using TextStep = std::function<void()>;
    // After a start element: calls atChild at the start of each child
    // element, and atText (when given) at each run of text, up to the
    // element's end. True there; false at a Stop, or on bad XML (Error).
    bool readChildren(const ChildStep& atChild, const TextStep& atText = {});
    // The same over the rest of the document: true at its end.
    bool readDocument(const ChildStep& atChild, const TextStep& atText = {});

    // After a start element: all text up to its end, the text of child
    // elements included; with out null the text is not kept. False (and
    // Error) on bad XML.
    bool readElementText(QString* out);
    // After a start element: moves past its end, keeping nothing.
    bool skipElement();

    bool hasError() const;
    // What is wrong, in Chinese for the presenter.
    QString errorString() const;
    // The XML parser's own words for it (English), for a message's
    // technical line; empty for what the scanner found itself.
    QString technicalDetail() const;
    int lineNumber() const;
    // Where and what, for a damaged file's message: "content.xml 第 3 行的 XML 有误（…）".
    QString faultIn(const QString& part) const;

private:
    bool walk(bool inElement, const ChildStep& atChild, const TextStep& atText);

    struct State;
    std::unique_ptr<State> state_;
};
