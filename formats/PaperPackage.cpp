/*
 * Wraps the zip package of a paper so that a failed read ends in one message for the user, written
 * to the caller's error string, and a false or null return. Whole parts go through readWhole; a
 * streamed part is opened with openPart, scanned by the caller and then judged by partEnded.
 * Pictures share a running byte total across calls, so one object has to serve the whole document
 * for that limit to hold.
 */
#include "formats/PaperPackage.h"

#include "core/files/Files.h"

#include <QStringList>

PaperPackage::PaperPackage(const QByteArray& bytes, const QString& path, const QString& kind, const QString& editors,
                           QString* error)
    : package_(bytes)
    , path_(path)
    , kind_(kind)
    , editors_(editors)
    , error_(error)
{
}

QString PaperPackage::damaged(const QString& detail) const
{
    // The four texts go in with one arg call, so a "%1" inside a path or detail is not taken for a
    // place to fill.
    return QStringLiteral("文件 %1 不是完整有效的 %2：%3。文件可能没有保存完整或已损坏，请用 %4 打开后重新保存再导入。")
        .arg(shownPath(path_), kind_, detail, editors_);
}

QString PaperPackage::tooLarge(const QString& part, qint64 limit) const
{
    // Limits are in bytes; the shift by 20 turns them into whole MB, so 1048576 reads as 1.
    return QStringLiteral("文件 %1 里的 %2 解压后超过了 %3 MB，不像是一份试卷（可能是损坏或特意构造的压缩包），没有导入。"
                          "请用 %4 打开后重新保存再导入。")
        .arg(shownPath(path_), part)
        .arg(limit >> 20)
        .arg(editors_);
}

bool PaperPackage::open()
{
    if (package_.open())
        return true;
    *error_ = damaged(QStringLiteral("它不是可读的压缩包"));
    return false;
}

bool PaperPackage::readWhole(const QString& part, qint64 limit, bool required, QByteArray* bytes)
{
    switch (package_.read(part, bytes, limit)) {
    case ZipPackage::Read::Ok:
        return true;
    case ZipPackage::Read::Missing:
        if (required)
            *error_ = damaged(QStringLiteral("缺少 %1").arg(part));
        // A missing optional part returns true and sets no error, so the caller has to look at the
        // bytes to tell it from one that was read.
        return !required;
    case ZipPackage::Read::TooLarge:
        *error_ = tooLarge(part, limit);
        return false;
    case ZipPackage::Read::Damaged:
        break;
    }
    *error_ = damaged(QStringLiteral("%1 解压失败").arg(part));
    return false;
}

std::unique_ptr<ZipPackage::Entry> PaperPackage::openPart(const QString& part)
{
    if (!package_.contains(part)) {
        *error_ = damaged(QStringLiteral("缺少 %1").arg(part));
        return nullptr;
    }
    // A refusal for size is caught at once. Other failures stay in the entry's result, which
    // partEnded looks at after the scan.
    std::unique_ptr<ZipPackage::Entry> entry = package_.openEntry(part, PaperLimits::kMaxPartBytes);
    if (entry->result() == ZipPackage::Read::TooLarge) {
        *error_ = tooLarge(part, PaperLimits::kMaxPartBytes);
        return nullptr;
    }
    return entry;
}

bool PaperPackage::partEnded(const ZipPackage::Entry& entry, XmlScanner& xml, XmlScanner::Token t, const QString& part)
{
    // The unpacking's own failure first: a cut-off part also reads as bad XML.
    if (entry.result() == ZipPackage::Read::TooLarge) {
        *error_ = tooLarge(part, PaperLimits::kMaxPartBytes);
        return false;
    }
    if (entry.result() != ZipPackage::Read::Ok) {
        *error_ = damaged(QStringLiteral("%1 解压失败").arg(part));
        return false;
    }
    // Reached when unpacking went well, so an error token now means the XML itself is bad.
    // xmlFailed returns false after writing the message, which makes it the result here.
    return t != XmlScanner::Token::Error || xmlFailed(xml, part);
}

bool PaperPackage::xmlFailed(XmlScanner& xml, const QString& part)
{
    *error_ = damaged(QStringLiteral("%1 第 %2 行%3").arg(part).arg(xml.lineNumber()).arg(xml.errorString()));
    if (!xml.technicalDetail().isEmpty())
        *error_ += QStringLiteral("\n技术细节：") + xml.technicalDetail();
    return false;
}

bool PaperPackage::tableDepthAllowed(int depth)
{
    if (depth <= PaperLimits::kMaxTableDepth)
        return true;
    *error_ = QStringLiteral("文件 %1 里的表格一层套一层，超过了 %2 层，不像是一份试卷，没有导入。"
                             "请检查这个文件，把表格改成普通段落后再导入。")
                  .arg(shownPath(path_))
                  .arg(PaperLimits::kMaxTableDepth);
    return false;
}

bool PaperPackage::pictureOutside(int paragraph, const QString& target)
{
    *error_ = QStringLiteral("文件 %1 的第 %2 段有一张图片指向文件以外的“%3”，没有读取。"
                             "请在 %4 里把这张图片插入（不要链接）到文档中，保存后再导入。")
                  .arg(shownPath(path_))
                  .arg(paragraph)
                  .arg(target.left(200), editors_);
    return false;
}

bool PaperPackage::readPicture(const QString& base, const QString& target, int paragraph, PaperPicture* picture)
{
    // The path is built as a stack: base "word" with target "../media/a.png" pops "word" and gives
    // "media/a.png". A ".." on an empty stack would leave the package and is refused.
    QStringList parts = base.split(u'/', Qt::SkipEmptyParts);
    for (const QString& segment : QString(target).replace(u'\\', u'/').split(u'/', Qt::SkipEmptyParts)) {
        if (segment == QLatin1String("."))
            continue;
        if (segment == QLatin1String("..")) {
            if (parts.isEmpty())
                return pictureOutside(paragraph, target);
            parts.removeLast();
            continue;
        }
        parts << segment;
    }
    picture->partName = parts.join(u'/');
    const ZipPackage::Read result = package_.read(picture->partName, &picture->bytes, PaperLimits::kMaxPictureBytes);
    if (result == ZipPackage::Read::TooLarge) {
        *error_ = tooLarge(picture->partName, PaperLimits::kMaxPictureBytes);
        return false;
    }
    if (result != ZipPackage::Read::Ok) {
        *error_ = damaged(QStringLiteral("第 %1 段的图片 %2 %3")
                              .arg(paragraph)
                              .arg(picture->partName, result == ZipPackage::Read::Missing ? QStringLiteral("不在文件里")
                                                                                          : QStringLiteral("解压失败")));
        return false;
    }
    // Counted per call, so a picture used in two places counts twice towards the total.
    pictureBytes_ += picture->bytes.size();
    if (pictureBytes_ > PaperLimits::kMaxAllPictureBytes) {
        *error_ = QStringLiteral("文件 %1 里的图片合计超过了 %2 MB，没有导入。请把图片压缩后再导入，或把试卷分成几个文件。")
                      .arg(shownPath(path_))
                      .arg(PaperLimits::kMaxAllPictureBytes >> 20);
        return false;
    }
    return true;
}
