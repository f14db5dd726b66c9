// Media told from their bytes: the format, the sizes the header claims, and
// the limits with their messages, for real files and for hostile headers
// that claim too much, stop short or lie about what they are.
#include "core/media/MediaFormat.h"
#include "tests/support/MediaSamples.h"

#include <QtEndian>
#include <QtTest>

#include <tuple>

using namespace MediaSamples;

// Feeds byte samples to inspectMedia, inspectJpegHead and checkMedia and compares the answers with
// written-out expectations. Qt Test calls each slot ending in _data first, which fills a table,
// and then runs the slot of the same name once per row, fetching the columns by name. The inspect
// rows settle what the bytes are and what the header claims, without size limits, so a picture of
// 100000 × 100000 passes there and is refused in the limits rows. Expected problems are fragments
// of the Chinese messages, so rewording a message can break rows here. Samples are built in
// memory, and the slots share no state.
class TestMediaFormat : public QObject {
    Q_OBJECT
private slots:
    void inspect_data();
    void inspect();
    void jpegHead_data();
    void jpegHead();
    void limits_data();
    void limits();
    void nameDoesNotDecide();
};

// Test table columns store their values through Qt's meta type system, so both enums must be
// declared to it before addColumn and QFETCH use them below.
Q_DECLARE_METATYPE(MediaFormat)
Q_DECLARE_METATYPE(MediaKind)

void TestMediaFormat::inspect_data()
{
    // Each row streams its values in the order of these columns, and the types must match exactly.
    // That is why durations are written as qint64(0): a plain 0 is an int, which Qt Test rejects
    // for this column. A string literal is accepted for the QString column.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<MediaFormat>("format");
    QTest::addColumn<MediaKind>("kind");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<qint64>("durationMs");
    QTest::addColumn<QString>("problem"); // empty: inspected without a problem

    const auto P = MediaKind::Picture;
    const auto S = MediaKind::Sound;
    const auto V = MediaKind::Video;
    const QByteArray jpeg = picture("JPG", 64, 48);

    QTest::newRow("png") << picture("PNG", 30, 20) << MediaFormat::Png << P << 30 << 20 << qint64(0) << "";
    // A header alone is enough here: inspection reports the claimed sides and does not judge
    // whether they are too large.
    QTest::newRow("png header claims 100000 × 100000")
        << pngHeader(100000, 100000) << MediaFormat::Png << P << 100000 << 100000 << qint64(0) << "";
    QTest::newRow("png of zero width") << pngHeader(0, 10) << MediaFormat::Png << P << 0 << 0 << qint64(0) << "图片尺寸不对";
    // By the PNG layout, 20 bytes hold the signature (8), the chunk's length and type (8) and the
    // width (4), and stop just before the height.
    QTest::newRow("png cut in its header") << pngHeader(10, 10).left(20) << MediaFormat::Png << P << 0 << 0 << qint64(0)
                                           << "不完整";
    QTest::newRow("jpeg") << jpeg << MediaFormat::Jpeg << P << 64 << 48 << qint64(0) << "";
    // The frame header comes before the picture data, so the size is still known although the end
    // is missing. The nonzero width makes inspect() compare the size despite the expected problem.
    QTest::newRow("jpeg cut in its data") << jpeg.left(jpeg.size() - 40) << MediaFormat::Jpeg << P << 64 << 48 << qint64(0)
                                          << "不完整";
    QTest::newRow("jpeg cut in its headers") << jpeg.left(60) << MediaFormat::Jpeg << P << 0 << 0 << qint64(0) << "不完整";
    QTest::newRow("jpeg with bytes after its end")
        << jpeg + QByteArray(300, '\x07') << MediaFormat::Jpeg << P << 64 << 48 << qint64(0) << "";
    QTest::newRow("jpeg of only a start marker")
        << QByteArray("\xFF\xD8\xFF") << MediaFormat::Jpeg << P << 0 << 0 << qint64(0) << "不完整";
    QTest::newRow("gif") << gif(5, 4, 3) << MediaFormat::Gif << P << 5 << 4 << qint64(0) << "";
    // The size stands in the GIF's opening screen descriptor, so 5 × 4 is expected even though the
    // file fails for having no frame.
    QTest::newRow("gif without a frame") << gif(5, 4, 0) << MediaFormat::Gif << P << 5 << 4 << qint64(0) << "文件头已损坏";
    QTest::newRow("gif cut off") << gif(5, 4, 3).chopped(8) << MediaFormat::Gif << P << 5 << 4 << qint64(0) << "不完整";
    QTest::newRow("bmp") << picture("BMP", 7, 9) << MediaFormat::Bmp << P << 7 << 9 << qint64(0) << "";
    QTest::newRow("webp") << picture("WEBP", 33, 17) << MediaFormat::WebP << P << 33 << 17 << qint64(0) << "";
    QTest::newRow("svg with a size") << svg("<rect width=\"4\" height=\"4\"/>") << MediaFormat::Svg << P << 40 << 30 << qint64(0)
                                     << "";
    // The second argument replaces the root's default attributes, so no width or height is left
    // and the size comes from the last two view box numbers, 160 and 90.
    QTest::newRow("svg with a view box") << svg("", "viewBox=\"0 0 160 90\"") << MediaFormat::Svg << P << 160 << 90 << qint64(0)
                                         << "";
    QTest::newRow("svg linking inside itself")
        << svg("<defs><g id=\"a\"/></defs><use href=\"#a\"/>") << MediaFormat::Svg << P << 40 << 30 << qint64(0) << "";
    QTest::newRow("svg with an outside picture") << svg("<image xlink:href=\"file:///etc/passwd\" width=\"4\" height=\"4\"/>")
                                                 << MediaFormat::Svg << P << 0 << 0 << qint64(0) << "/etc/passwd";
    QTest::newRow("svg with an outside style") << svg("<style>@import url(http://example.invalid/a.css);</style>")
                                               << MediaFormat::Svg << P << 0 << 0 << qint64(0) << "example.invalid";
    QTest::newRow("svg with an entity") << QByteArray(
        "<?xml version=\"1.0\"?><!DOCTYPE svg [<!ENTITY x SYSTEM \"/etc/passwd\">]><svg>&x;</svg>")
                                        << MediaFormat::Svg << P << 0 << 0 << qint64(0) << "实体";
    // Every way an SVG can draw from outside itself, and the ways that stay inside.
    const QByteArray xlink = "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"40\" height=\"30\"";
    // An embedded PNG carries its data with it and is accepted. An embedded SVG, in the table
    // below, is refused: it would be a second document with references of its own.
    const QByteArray dataPng = "data:image/png;base64," + picture("PNG", 2, 2).toBase64();
    // Each entry gives the row's name, the markup inside the root, the root's attributes and the
    // expected problem. The refused uses are those that lead to another use: one reaches a group
    // that itself holds two, the other sits inside the group it names. Nested uses multiply what
    // is drawn, and a use of its own group would never end.
    const QList<std::tuple<const char*, QByteArray, QByteArray, QString>> svgs = {
        {"svg: a picture beside it", "<image xlink:href=\"秘密.png\"/>", xlink, "秘密.png"},
        {"svg: a picture on the web", "<image href=\"http://example.invalid/a.png\"/>", xlink, "http://example.invalid"},
        {"svg: href behind a made-up prefix", "<image xmlns:q=\"urn:q\" q:href=\"/etc/hosts\"/>", xlink, "/etc/hosts"},
        {"svg: a path spelled in character references", "<image xlink:href=\"&#x2F;etc&#47;hosts\"/>", xlink, "/etc/hosts"},
        {"svg: a picture embedded", "<image xlink:href=\"" + dataPng + "\"/>", xlink, ""},
        {"svg: an SVG embedded", "<image xlink:href=\"data:image/svg+xml;base64,PHN2Zy8+\"/>", xlink, "data:image/svg+xml"},
        {"svg: a gradient of its own", "<linearGradient id=\"g\"/><rect fill=\"url(#g)\" width=\"4\" height=\"4\"/>", xlink, ""},
        {"svg: a paint from another file", "<rect fill=\"url(other.svg#g)\" width=\"4\" height=\"4\"/>", xlink, "other.svg#g"},
        {"svg: a style attribute's url", "<rect style=\"filter: url( 'f.svg#x' )\"/>", xlink, "f.svg#x"},
        {"svg: an import in CDATA", "<style><![CDATA[ @import \"a.css\"; ]]></style>", xlink, "a.css"},
        {"svg: an escaped url", "<style>rect { fill: \\75 rl(a.svg#x) }</style>", xlink, "转义"},
        {"svg: a link to a file", "<a xlink:href=\"file:///etc/hosts\"><rect width=\"4\" height=\"4\"/></a>", xlink,
         "file:///etc/hosts"},
        {"svg: a use of a use",
         "<g id=\"a\"><rect width=\"1\" height=\"1\"/></g><g id=\"b\"><use href=\"#a\"/><use href=\"#a\"/></g>"
         "<use href=\"#b\"/>",
         xlink, "<use>"},
        {"svg: a use of its own group", "<g id=\"a\"><use href=\"#a\"/></g>", xlink, "<use>"},
    };
    // An empty problem means the SVG is accepted with the 40 × 30 of its root attributes.
    // Otherwise the expected size is 0 × 0, and inspect() then skips the size comparison.
    for (const auto& [name, inside, root, problem] : svgs)
        QTest::newRow(name) << svg(inside, root) << MediaFormat::Svg << P << (problem.isEmpty() ? 40 : 0)
                            << (problem.isEmpty() ? 30 : 0) << qint64(0) << problem;
    QTest::newRow("svg: cut off") << svg("<g><rect/></g>").chopped(11) << MediaFormat::Svg << P << 0 << 0 << qint64(0)
                                  << "不完整";
    // This document type names a web address and still passes, because it is the well-known SVG
    // 1.1 one. The next row keeps the public name but points to a local file and is refused, so
    // the public name alone is not enough.
    QTest::newRow("svg: the W3C's document type") << QByteArray(
        "<?xml version=\"1.0\"?><!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" "
        "\"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\"><svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8\" "
        "height=\"6\"/>") << MediaFormat::Svg << P << 8
                                                  << 6 << qint64(0) << "";
    QTest::newRow("svg: the W3C's public name with another file")
        << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" \"file:///etc/hosts\"><svg/>")
        << MediaFormat::Svg << P << 0 << 0 << qint64(0) << "file:///etc/hosts";
    // The image has no link when parsed; the animation would give it one later. Looking at href
    // attributes alone would miss this.
    QTest::newRow("svg: an animation that points elsewhere")
        << svg("<image width=\"4\" height=\"4\"><set attributeName=\"xlink:href\" to=\"/etc/hosts\"/></image>")
        << MediaFormat::Svg << P << 0 << 0 << qint64(0) << "动画";
    QByteArray many;
    // The bound is inclusive, so this writes 200,001 elements, one more than the 200000 named in
    // the message even before the root is counted.
    for (int i = 0; i <= 200'000; ++i)
        many += "<g/>";
    QTest::newRow("svg: 200,001 elements") << svg(many) << MediaFormat::Svg << P << 0 << 0 << qint64(0) << "200000 个元素";
    QTest::newRow("svg: a document type elsewhere")
        << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE svg SYSTEM \"file:///etc/hosts\"><svg/>") << MediaFormat::Svg << P << 0
        << 0 << qint64(0) << "file:///etc/hosts";
    // Declaring an element is harmless by itself, yet a document type with its own declarations is
    // refused even when it holds no entity.
    QTest::newRow("svg: a document type of its own")
        << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE svg [<!ELEMENT svg ANY>]><svg/>") << MediaFormat::Svg << P << 0 << 0
        << qint64(0) << "文档类型";
    QTest::newRow("svg: an entity never declared")
        << svg("<text>&secret;</text>") << MediaFormat::Svg << P << 0 << 0 << qint64(0) << "XML";
    // The style sheet is named in a processing instruction ahead of the root element, so a check
    // of elements and attributes alone would not see it.
    QTest::newRow("svg: a style sheet elsewhere")
        << QByteArray("<?xml version=\"1.0\"?><?xml-stylesheet href=\"http://example.invalid/s.css\"?><svg/>") << MediaFormat::Svg
        << P << 0 << 0 << qint64(0) << "s.css";
    QByteArray deep;
    // The 300 groups pass the limit of 256 levels, and all are closed again so that depth is the
    // reason for the refusal and not a missing end tag.
    for (int i = 0; i < 300; ++i)
        deep += "<g>";
    for (int i = 0; i < 300; ++i)
        deep += "</g>";
    QTest::newRow("svg: 300 groups deep") << svg(deep) << MediaFormat::Svg << P << 0 << 0 << qint64(0) << "256 层";
    QTest::newRow("wav of 1.5 s") << wav(1500) << MediaFormat::Wav << S << 0 << 0 << qint64(1500) << "";
    // The length of 20 must be given, because the bytes contain zeros and a QByteArray made from a
    // bare literal stops at the first one.
    QTest::newRow("wav without its format chunk") << QByteArray("RIFF\x04\x00\x00\x00WAVEdata\x00\x00\x00\x00", 20)
                                                  << MediaFormat::Wav << S << 0 << 0 << qint64(0) << "文件头已损坏";
    // Ten frames of 417 bytes are 33,360 bits; at 128 kbit/s, which is 128 bits per millisecond,
    // that gives 260 after integer division. The tolerance of 1 ms in inspect() absorbs the lost
    // fraction.
    QTest::newRow("mp3") << mp3(10) << MediaFormat::Mp3 << S << 0 << 0 << qint64(10 * 417 * 8 / 128) << "";
    // The expected duration equals that of the untagged file, so the tag's bytes must not be
    // counted as sound.
    QTest::newRow("mp3 behind an id3 tag") << mp3(10, true) << MediaFormat::Mp3 << S << 0 << 0 << qint64(10 * 417 * 8 / 128)
                                           << "";
    QTest::newRow("sound that is not one: a sync pattern and then text")
        << QByteArray("\xFF\xFB\x90\x00 this is a text file, not a sound") << MediaFormat::Mp3 << S << 0 << 0 << qint64(0)
        << "找不到 MP3";
    // 88,200 samples at 44,100 per second make 2000 ms.
    QTest::newRow("ogg vorbis of 2 s") << oggVorbis(44100, 88200) << MediaFormat::Ogg << S << 0 << 0 << qint64(2000) << "";
    // The four letters and 23 zeros fill the 27 bytes of an Ogg page header, so the container is
    // recognised while no known codec follows.
    QTest::newRow("ogg of no known stream") << QByteArray("OggS") + QByteArray(23, '\0') + "junk" << MediaFormat::Ogg << S << 0
                                            << 0 << qint64(0) << "找不到 Ogg";
    QTest::newRow("mp4 h.264") << mp4("vide", "avc1", 640, 360, 2500) << MediaFormat::Mp4 << V << 640 << 360 << qint64(2500)
                               << "";
    // The refusal names the codec tag. The duration is still expected, since inspect() compares it
    // in every row, refused or not.
    QTest::newRow("mp4 hevc") << mp4("vide", "hvc1", 640, 360, 2500) << MediaFormat::Mp4 << V << 0 << 0 << qint64(2500) << "hvc1";
    QTest::newRow("m4a") << mp4("soun", "mp4a", 0, 0, 1000) << MediaFormat::M4a << S << 0 << 0 << qint64(1000) << "";
    // An MP4 box starts with a four-byte big-endian size followed by its type, so the size of this
    // box lies four bytes before its name. The new value 0x00100000 claims 1,048,576 bytes.
    QByteArray brokenMoov = mp4("vide", "avc1", 640, 360, 2500);
    // The movie box's first child claims more than the movie box holds.
    brokenMoov.replace(brokenMoov.indexOf("mvhd") - 4, 4, QByteArray("\x00\x10\x00\x00", 4));
    QTest::newRow("video with a broken header") << brokenMoov << MediaFormat::Mp4 << V << 0 << 0 << qint64(0) << "文件头已损坏";
    // The appended mdat box claims 16 bytes but has just its 8-byte header, and no movie box
    // precedes it.
    QTest::newRow("mp4 without a movie box") << mp4("vide", "avc1", 8, 8, 1).left(24) + QByteArray("\x00\x00\x00\x10mdat", 8)
                                             << MediaFormat::Mp4 << V << 0 << 0 << qint64(0) << "不完整";
    QTest::newRow("webm") << webm(320, 180, 4000) << MediaFormat::WebM << V << 320 << 180 << qint64(4000) << "";
    QTest::newRow("webm of sound only") << webm(0, 0, 900) << MediaFormat::WebM << S << 0 << 0 << qint64(900) << "";
    // Matroska and WebM share one container and differ in the document type string. The format is
    // therefore still reported as WebM, while the problem says MKV.
    QTest::newRow("mkv") << webm(320, 180, 4000, "matroska") << MediaFormat::WebM << V << 0 << 0 << qint64(0) << "MKV";
    // The bytes 16 54 AE 6B are Matroska's ID for the Tracks element, so the byte four places on
    // is the first of that element's length.
    QByteArray brokenWebm = webm(320, 180, 4000);
    brokenWebm[brokenWebm.indexOf("\x16\x54\xAE\x6B") + 4] = '\0'; // no length can start with a zero byte
    QTest::newRow("webm with a broken header") << brokenWebm << MediaFormat::WebM << V << 0 << 0 << qint64(0) << "文件头已损坏";
    // Unrecognised bytes are expected to have the kind Picture, so the kind means something only
    // once the format is known.
    QTest::newRow("empty") << QByteArray() << MediaFormat::Unknown << P << 0 << 0 << qint64(0) << "空文件";
    QTest::newRow("text") << QByteArray("题干，答案\n") << MediaFormat::Unknown << P << 0 << 0 << qint64(0) << "不是本程序认识的";
    QTest::newRow("pdf") << QByteArray("%PDF-1.7\n") << MediaFormat::Unknown << P << 0 << 0 << qint64(0) << "不是本程序认识的";
}

void TestMediaFormat::inspect()
{
    QFETCH(QByteArray, bytes);
    QFETCH(MediaFormat, format);
    QFETCH(MediaKind, kind);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(qint64, durationMs);
    QFETCH(QString, problem);

    MediaInfo info;
    QString found;
    // The result is filled in even when this returns false: format and kind are compared before
    // the return value is looked at, for refused files too.
    const bool ok = inspectMedia(bytes, &info, &found);
    QCOMPARE(info.format, format);
    QCOMPARE(info.kind, kind);
    if (problem.isEmpty())
        QVERIFY2(ok, qPrintable(found));
    else {
        QVERIFY(!ok);
        // A fragment is enough here, such as the offending path or codec, so the wording around it
        // stays free to change.
        QVERIFY2(found.contains(problem), qPrintable(found));
    }
    // A refused file is checked for its size only when the row expects a nonzero width, as for a
    // JPEG cut in its data. Refused rows with width 0 leave the reported size unchecked.
    if (ok || width) {
        QCOMPARE(info.width, width);
        QCOMPARE(info.height, height);
    }
    // MP3 and Ogg durations are whole milliseconds of an estimate.
    QVERIFY2(qAbs(info.durationMs - durationMs) <= 1, qPrintable(QString::number(info.durationMs)));
}

void TestMediaFormat::jpegHead_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<bool>("judged");
    QTest::addColumn<bool>("needsMore");
    QTest::addColumn<int>("width");

    const QByteArray jpeg = picture("JPG", 64, 48);
    // Where the picture's data starts: the header ends just after.
    const qsizetype scan = jpeg.indexOf("\xFF\xDA");
    // Without a scan marker the index would be -1, and the cuts below would silently keep 39 and 2
    // bytes instead of ending near the scan.
    QVERIFY(scan > 0);
    QTest::newRow("whole file") << jpeg << true << false << 64;
    QTest::newRow("header up to the scan, data still to come") << jpeg.left(scan + 40) << true << false << 64;
    // Three bytes from the scan marker on are the marker and half of its length field. The frame
    // header has already been read, so the width is known although the header is not yet judged.
    QTest::newRow("cut in the scan's header, after the frame's") << jpeg.left(scan + 3) << false << true << 64;
    // These 60 bytes end before the frame header, so the width is still 0, and the answer is to
    // ask for more.
    QTest::newRow("cut in an earlier segment") << jpeg.left(60) << false << true << 0;
    QTest::newRow("only a start marker") << QByteArray("\xFF\xD8\xFF") << false << true << 0;
    QByteArray broken = jpeg;
    // The file starts with a two-byte start marker and then the first segment's two-byte marker,
    // so that segment's length is at offset 4. The length counts itself, so the next marker stands
    // at 2 + 2 + length; a length of 16 gives offset 20. More bytes cannot repair a wrong marker,
    // hence neither judged nor needing more.
    broken[2 + 2 + qFromBigEndian<quint16>(jpeg.constData() + 4)] = '\x12'; // the second segment's marker
    QTest::newRow("marker damaged") << broken.left(scan + 40) << false << false << 0;
    // The picture ends before any frame or scan, so waiting for more data would be pointless.
    QTest::newRow("end marker inside the header") << QByteArray("\xFF\xD8\xFF\xD9") << false << false << 0;
    QTest::newRow("png") << picture("PNG", 4, 4) << false << false << 0;
    // Empty input is not reported as needing more, unlike a bare start marker.
    QTest::newRow("empty") << QByteArray() << false << false << 0;
}

void TestMediaFormat::jpegHead()
{
    QFETCH(QByteArray, head);
    QFETCH(bool, judged);
    QFETCH(bool, needsMore);
    QFETCH(int, width);

    MediaInfo info;
    QString problem;
    // Starting from the opposite of the expected value makes the comparison below fail if the
    // function never sets the flag.
    bool more = !needsMore;
    QCOMPARE(inspectJpegHead(head, &info, &problem, &more), judged);
    QCOMPARE(more, needsMore);
    // The width is compared for every row, so a head that is not judged must report either 0 or
    // the width it has already read.
    QCOMPARE(info.width, width);
    // All judged rows come from the same 64 × 48 sample, so the height needs no column. Any other
    // head must come with a problem text, including one that just needs more bytes.
    if (judged)
        QCOMPARE(info.height, 48);
    else
        QVERIFY(!problem.isEmpty());
}

void TestMediaFormat::limits_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected"); // empty: within the limits

    // 10000 × 5000 is exactly 50,000,000 pixels, which must still pass; one more row makes
    // 50,010,000 and is refused.
    const QByteArray within = pngHeader(10000, 5000);
    QTest::newRow("50 megapixels") << within << "";
    QTest::newRow("one row more than 50 megapixels") << pngHeader(10000, 5001) << "10000 × 5001 像素";
    QTest::newRow("claims 100000 × 100000") << pngHeader(100000, 100000) << "5000 万像素";
    // An SVG is drawn at whatever size is wanted, so its stated width and height are not held
    // against the pixel limit.
    QTest::newRow("svg's size is no pixel count") << svg("", "width=\"100000\" height=\"100000\"") << "";
    // Zeros pad the file to exactly 20,971,520 bytes, the largest size allowed; the next row adds
    // one byte. The sides stay at the pixel limit, so both limits are met at once.
    QTest::newRow("picture of 20 MB") << within + QByteArray((20 << 20) - within.size(), '\0') << "";
    QTest::newRow("picture over 20 MB") << within + QByteArray((20 << 20) - within.size() + 1, '\0') << "上限 20 MB";
    QTest::newRow("1000 frames") << gif(2, 2, 1000) << "";
    // The expected text names the limit of 1000, not the 10000 frames of the sample.
    QTest::newRow("10000 frames") << gif(2, 2, 10000) << "1000 帧";
    // Two frames of 417 bytes take 834 bytes, and the padding brings the total to exactly
    // 52,428,800.
    QTest::newRow("sound of 50 MB") << mp3(2) + QByteArray((50 << 20) - 2 * 417, '\0') << "";
    QTest::newRow("sound over 50 MB") << mp3(2) + QByteArray((50 << 20) - 2 * 417 + 1, '\0') << "上限 50 MB";
    const QByteArray video = mp4("vide", "avc1", 1920, 1080, 1000);
    // One byte over 314,572,800. The row really builds a buffer of that size, so the test needs
    // over 300 MB of memory.
    QTest::newRow("video over 300 MB") << video + QByteArray((300 << 20) - video.size() + 1, '\0') << "上限 300 MB";
    QTest::newRow("not a picture") << QByteArray("hello") << "不是本程序认识的";
}

void TestMediaFormat::limits()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);
    MediaInfo info;
    QString error;
    // The question's label and the file's name are passed in for the message; the prefix checked
    // below is built from both.
    const bool ok = checkMedia(bytes, QStringLiteral("组别“必答题”第 7 题"), QStringLiteral("地图.png"), &info, &error);
    if (expected.isEmpty()) {
        QVERIFY2(ok, qPrintable(error));
        return;
    }
    QVERIFY(!ok);
    // Every message names the question and the file, then what is wrong.
    QVERIFY2(error.startsWith(QStringLiteral("组别“必答题”第 7 题的文件“地图.png”")), qPrintable(error));
    QVERIFY2(error.contains(expected), qPrintable(error));
}

void TestMediaFormat::nameDoesNotDecide()
{
    // The name says .png; the bytes are a WAV, and the bytes win.
    MediaInfo info;
    QString error;
    // A mismatch between name and content is no error in itself: the check must succeed, not
    // merely report the right format.
    QVERIFY2(checkMedia(wav(200), QStringLiteral("第 1 题"), QStringLiteral("图.png"), &info, &error), qPrintable(error));
    QCOMPARE(info.format, MediaFormat::Wav);
    QCOMPARE(info.kind, MediaKind::Sound);
}

// The guiless main creates a QCoreApplication, so the tests run without a display. The moc file is
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestMediaFormat)
#include "tst_mediaformat.moc"
