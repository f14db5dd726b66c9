// The project's own GB18030 table, used where Qt has no converter (Windows
// without ICU): where Qt has one (Linux, over ICU) the two must agree on
// every code; everywhere, known codes decode and every character goes there
// and back.
#include "core/text/Gb18030.h"
#include "core/text/TextCodec.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <QtTest>

// Tests gb18030Decode and gb18030Encode directly, then the text codec interface on top of them.
// The fixed rows, the refused bytes and the round trip need no converter from Qt, so they run on
// any build; the three comparisons with Qt skip themselves when qtHasGb18030 says no. The
// comparisons build their input by byte arithmetic or by counting through code points, and stop at
// the first difference with both readings in the message. The tests share no state, so each can
// run alone.
class TestGb18030 : public QObject {
    Q_OBJECT
private slots:
    // QtTest pairs a test with its rows by name: knownCodes runs once for each row that
    // knownCodes_data adds. Rename both slots together, or the rows are no longer found.
    void knownCodes_data();
    void knownCodes();
    void invalidBytes_data();
    void invalidBytes();
    void everyCharacterRoundTrips();
    void textCodecReadsGb18030();

    void sameAsQtOnEveryTwoByteCode();
    void sameAsQtOnEveryFourByteCode();
    void sameAsQtOnEveryCharacter();
};

namespace {

bool qtHasGb18030()
{
    // A decoder built from a name Qt does not know is invalid rather than an error, which makes
    // this a cheap probe.
    return QStringDecoder("GB18030").isValid();
}

QString qtDecode(const QByteArray& bytes, bool* valid)
{
    // Stateless makes a sequence cut off at the end an error in this call; a decoder that keeps
    // state would hold the lead byte back and wait for more input.
    QStringDecoder decoder("GB18030", QStringConverter::Flag::Stateless);
    // decode() returns a lazy result, and storing it in a QString runs the conversion. hasError()
    // therefore has to be asked after this line.
    const QString text = decoder.decode(bytes);
    *valid = !decoder.hasError();
    return text;
}

// Turns a position in the four-byte sequence into bytes. The second and fourth bytes have 10
// values each and the third has 126, so one step of the lead byte spans 10 * 126 * 10 = 12600
// codes. Position 39419 gives 39419 / 12600 = 3, then 1, 35 and 9, hence 84 31 A4 39, the code of
// U+FFFF. With firstLead 0x90, position 0 stands for U+10000.
QByteArray fourBytes(int linear, int firstLead = 0x81)
{
    QByteArray b(4, '\0');
    b[0] = char(firstLead + linear / 12600);
    b[1] = char(0x30 + linear / 1260 % 10);
    b[2] = char(0x81 + linear / 10 % 126);
    b[3] = char(0x30 + linear % 10);
    return b;
}

QString character(char32_t c)
{
    // Above U+FFFF the string holds two QChars, a surrogate pair, so its size is not 1 for each
    // character.
    return QString::fromUcs4(&c, 1);
}

// How the table's reading of bytes differs from Qt's; empty where they agree.
QString decodeMismatch(const QByteArray& bytes)
{
    bool qtValid = false;
    const QString expected = qtDecode(bytes, &qtValid);
    QString decoded;
    const bool valid = gb18030Decode(bytes, &decoded);
    // When both sides refuse the bytes, their texts are not compared: the two may place
    // replacement characters differently and still agree.
    if (valid == qtValid && (!valid || decoded == expected))
        return {};
    return QStringLiteral("%1：表 %2 “%3”，Qt %4 “%5”")
        .arg(QString::fromLatin1(bytes.toHex()))
        .arg(valid)
        .arg(decoded)
        .arg(qtValid)
        .arg(expected);
}

} // namespace

// Fixed pairs that hold on any build: GBK, the euro's two-byte code, the
// private-use codes of the 2005 mapping, the four-byte BMP area's ends and
// the swap of U+1E3F and U+E7C7, and the supplementary planes' ends.
void TestGb18030::knownCodes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("ASCII") << QByteArray("A,1\r\n") << QStringLiteral("A,1\r\n");
    QTest::newRow("GB2312 你好") << QByteArray::fromHex("c4e3bac3") << QStringLiteral("你好");
    QTest::newRow("GBK 丂 first two-byte code") << QByteArray::fromHex("8140") << QStringLiteral("丂");
    QTest::newRow("trail 0x80") << QByteArray::fromHex("8180") << QStringLiteral("亐");
    // Private-use characters are given by number because they have no agreed glyph to show in the
    // source.
    QTest::newRow("last two-byte code FEFE") << QByteArray::fromHex("fefe") << QString(QChar(0xE4C5));
    QTest::newRow("euro A2E3") << QByteArray::fromHex("a2e3") << QString(QChar(0x20AC));
    QTest::newRow("private use A3A0") << QByteArray::fromHex("a3a0") << QString(QChar(0xE5E5));
    QTest::newRow("private use FE51") << QByteArray::fromHex("fe51") << QString(QChar(0xE816));
    QTest::newRow("ḿ two-byte A8BC") << QByteArray::fromHex("a8bc") << QString(QChar(0x1E3F));
    QTest::newRow("U+E7C7 four-byte") << QByteArray::fromHex("8135f437") << QString(QChar(0xE7C7));
    QTest::newRow("first four-byte code U+0080") << QByteArray::fromHex("81308130") << QString(QChar(0x80));
    // U+00A5 is 37 after U+0080, yet its code is at position 3 * 10 + 6 = 36. Four-byte codes skip
    // characters that have a two-byte code, and one such character lies between these two.
    QTest::newRow("€ neighbour U+00A5") << QByteArray::fromHex("81308436") << QString(QChar(0xA5));
    QTest::newRow("last BMP code U+FFFF") << QByteArray::fromHex("8431a439") << QString(QChar(0xFFFF));
    // 0x20BB7 - 0x10000 = 68535, which splits into 5, 4, 49 and 5. Added to 90 30 81 30, that
    // gives 95 34 B2 35.
    QTest::newRow("𠮷 U+20BB7") << QByteArray::fromHex("9534b235") << character(0x20BB7);
    QTest::newRow("first supplementary U+10000") << QByteArray::fromHex("90308130") << character(0x10000);
    QTest::newRow("last character U+10FFFF") << QByteArray::fromHex("e3329a35") << character(0x10FFFF);
    QTest::newRow("mixed with line feeds") << QByteArray::fromHex("d7e9b1f00a9534b235d7e90d0a41")
                                           << QStringLiteral("组别\n𠮷组\r\nA");
}

void TestGb18030::knownCodes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QString decoded;
    QVERIFY(gb18030Decode(bytes, &decoded));
    QCOMPARE(decoded, text);
    // The same row is checked in both directions, so a new row must use the code the encoder
    // writes, not merely one that decodes to the text.
    QCOMPARE(gb18030Encode(text), bytes);
}

// Each is refused; where Qt has a converter, it refuses the same bytes.
void TestGb18030::invalidBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("keeps");
    QTest::newRow("0x80 alone") << QByteArray::fromHex("4180") << QStringLiteral("A");
    QTest::newRow("0xFF alone") << QByteArray::fromHex("ff41") << QStringLiteral("A");
    QTest::newRow("lead at the end") << QByteArray::fromHex("41c4") << QStringLiteral("A");
    QTest::newRow("lead before a line feed") << QByteArray::fromHex("c40a41") << QStringLiteral("\nA");
    QTest::newRow("lead before 0x7F") << QByteArray::fromHex("817f") << QStringLiteral("\x7f");
    QTest::newRow("lead before 0xFF") << QByteArray::fromHex("81ff") << QString();
    QTest::newRow("four-byte cut after two") << QByteArray::fromHex("8130") << QString();
    QTest::newRow("four-byte cut after three") << QByteArray::fromHex("813081") << QString();
    QTest::newRow("four-byte with a bad third byte") << QByteArray::fromHex("8130ff30") << QStringLiteral("00");
    // Once the lead 81 is refused, reading resumes at 30, which is the digit 0. The remaining 81
    // 41 has the shape of a two-byte code itself, so the row does not expect an A.
    QTest::newRow("four-byte with a bad fourth byte") << QByteArray::fromHex("81308141") << QStringLiteral("0");
    // Position 39420, one past the code of U+FFFF.
    QTest::newRow("past the BMP area") << QByteArray::fromHex("8431a530") << QString();
    QTest::newRow("gap before the planes") << QByteArray::fromHex("8f39fe39") << QString();
    // Position 1048576 counted from lead 0x90, one past U+10FFFF.
    QTest::newRow("past U+10FFFF") << QByteArray::fromHex("e3329a36") << QString();
    QTest::newRow("last four-byte shape") << QByteArray::fromHex("fe39fe39") << QString();
}

void TestGb18030::invalidBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, keeps);
    QString decoded;
    // A refusal still fills the output: the text comes back with replacement characters where the
    // bad bytes were.
    QVERIFY(!gb18030Decode(bytes, &decoded));
    QVERIFY2(decoded.contains(QChar::ReplacementCharacter), qPrintable(decoded));
    // The good bytes around a bad one are read, not swallowed with it.
    for (QChar c : keeps)
        QVERIFY2(decoded.contains(c), qPrintable(QStringLiteral("“%1”不在“%2”里").arg(c).arg(decoded)));
    if (qtHasGb18030()) {
        bool qtValid = true;
        qtDecode(bytes, &qtValid);
        QVERIFY(!qtValid);
    }
}

void TestGb18030::everyCharacterRoundTrips()
{
    // Goes through the BMP one by one and takes one in 97 of the characters above it, to keep the
    // run short. U+0000 is left out.
    for (char32_t c = 1; c <= 0x10FFFF; c += c < 0x10000 ? 1 : 97) {
        // Surrogates are halves of a UTF-16 pair, not characters, so they cannot make a round
        // trip.
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        const QString text = character(c);
        QString back;
        const QByteArray bytes = gb18030Encode(text);
        if (!gb18030Decode(bytes, &back) || back != text)
            QFAIL(qPrintable(QStringLiteral("U+%1 → %2 → %3").arg(uint(c), 4, 16, QLatin1Char('0'))
                                 .arg(QString::fromLatin1(bytes.toHex(' ')), back)));
    }
    // A lone surrogate has no code: the SUB byte, as ICU writes it.
    QCOMPARE(gb18030Encode(QString(QChar(0xD800)) + u'A'), QByteArray("\x1A" "A"));
    QCOMPARE(gb18030Encode(QString(QChar(0xDC00))), QByteArray("\x1A"));
}

// The interface the program reads files through decodes GB18030 on every
// build, whichever converter it ends up with.
void TestGb18030::textCodecReadsGb18030()
{
    QString text;
    QVERIFY(decodeStrict(QByteArray::fromHex("b1d8b4f0cce20d0a9534b235"), TextEncoding::Gb18030, &text));
    QCOMPARE(text, QStringLiteral("必答题\r\n𠮷"));
    // The last byte, B4, is a lead without its trail, so the strict reading has to fail instead of
    // returning the first character.
    QVERIFY(!decodeStrict(QByteArray::fromHex("b1d8b4"), TextEncoding::Gb18030, &text));
    QCOMPARE(encodeText(QStringLiteral("必答题𠮷"), TextEncoding::Gb18030), QByteArray::fromHex("b1d8b4f0cce29534b235"));
    // No encoding is passed here, so decodeText has to find it. D7 E9 cannot be UTF-8, because E9
    // is no continuation byte after D7.
    const DecodedText decoded = decodeText(QByteArray::fromHex("d7e9b1f0"));
    QCOMPARE(decoded.encoding, TextEncoding::Gb18030);
    QCOMPARE(decoded.text, QStringLiteral("组别"));
}

void TestGb18030::sameAsQtOnEveryTwoByteCode()
{
    if (!qtHasGb18030())
        QSKIP("这个 Qt 没有 GB18030 转换器，无从比较");
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        // Trails outside the valid ranges are included on purpose: both sides must refuse the same
        // pairs, not only read the good ones alike.
        for (int trail = 0x00; trail <= 0xFF; ++trail) {
            const char pair[] = {char(lead), char(trail)};
            // The length is given because a trail of 0x00 would end a C string early.
            const QByteArray bytes(pair, 2);
            const QString mismatch = decodeMismatch(bytes);
            if (!mismatch.isEmpty())
                QFAIL(qPrintable(mismatch));
        }
    }
}

// The whole BMP area and its edges, and the supplementary planes from
// both ends and by a stride through the middle.
void TestGb18030::sameAsQtOnEveryFourByteCode()
{
    if (!qtHasGb18030())
        QSKIP("这个 Qt 没有 GB18030 转换器，无从比较");
    QList<QByteArray> codes;
    // Positions 0 to 39419 are the BMP area; the 20 after them must be refused by both sides.
    for (int linear = 0; linear < 39420 + 20; ++linear)
        codes << fourBytes(linear);
    // Steps by 1 up to position 2000 and again beyond 1048000, and by 13 in between. The last
    // valid position is 1048575, so this end also runs 20 codes too far.
    for (int linear = 0; linear < 1114112 - 0x10000 + 20; linear += linear < 2000 || linear > 1048000 ? 1 : 13)
        codes << fourBytes(linear, 0x90);
    for (const QByteArray& bytes : codes) {
        const QString mismatch = decodeMismatch(bytes);
        if (!mismatch.isEmpty())
            QFAIL(qPrintable(mismatch));
    }
}

void TestGb18030::sameAsQtOnEveryCharacter()
{
    if (!qtHasGb18030())
        QSKIP("这个 Qt 没有 GB18030 转换器，无从比较");
    for (char32_t c = 1; c <= 0x10FFFF; c += c < 0x10000 ? 1 : 97) {
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        const QString text = character(c);
        // A new encoder for each character keeps state from one from reaching the next.
        QStringEncoder encoder("GB18030");
        const QByteArray expected = encoder.encode(text);
        const QByteArray bytes = gb18030Encode(text);
        if (bytes != expected)
            QFAIL(qPrintable(QStringLiteral("U+%1：表 %2，Qt %3")
                                 .arg(uint(c), 4, 16, QLatin1Char('0'))
                                 .arg(QString::fromLatin1(bytes.toHex(' ')), QString::fromLatin1(expected.toHex(' ')))));
    }
}

// No widgets are used, so a core application is enough. The class is declared in a .cpp, so the
// moc output has to be included after it.
QTEST_GUILESS_MAIN(TestGb18030)
#include "tst_gb18030.moc"
