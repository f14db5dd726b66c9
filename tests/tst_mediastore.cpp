// A question's media kept in the bank: stored once however many questions
// use a file, replaced and removed in one step, gone with the questions a
// replacing import or an older copy of the program removes, never in the
// clear on disk, and invisible to whatever reads only 题库.
#include "core/bank/BankContents.h"
#include "core/bank/BankWriter.h"
#include "core/bank/Database.h"
#include "core/bank/QuestionStore.h"
#include "core/bank/Schema.h"
#include "core/media/MediaStore.h"
#include "tests/support/MediaSamples.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

using namespace MediaSamples;

// Stores media in a password-protected bank in temporary directories, then checks what can be read
// back, what is gone and what is reported. init() makes a bank of three questions without media
// tables and cleanup() drops it, so no test sees what another one stored. A question's use of a
// file is kept apart from the file's bytes: mediaOf() lists the uses, contents() counts the stored
// files, and comparing the two shows sharing and clearing. The bytes lie in numbered pieces of
// 262144, which some tests delete or blank with SQL, or overwrite in the bank file, to see what
// the readers and checks say. A test that swaps or edits the bank file closes the connection
// first.
class TestMediaStore : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void storedAndReadBack();
    void readPieceByPiece();
    void sameFileStoredOnce();
    void replacedBySameOrOther_data();
    void replacedBySameOrOther();
    void refusedFileLeavesBankAlone_data();
    void refusedFileLeavesBankAlone();
    void insideTheCallersTransaction();
    void replacingImportRemovesMedia();
    void importRolledBackKeepsMedia();
    void importGivesItsQuestionsMedia_data();
    void importGivesItsQuestionsMedia();
    void rowsRemovedAsAnOlderCopyDoes();
    void bankMadeBeforeMediaTakesThem();
    void bankWithMediaOfThisVersion();
    void questionTableUnchanged();
    void nothingInTheClearOnDisk();
    void damageIsFound_data();
    void damageIsFound();
    void damagedPiecesFoundAfterTheOpening();
    void damagedPiecesToldAfterTheStart();

private:
    // Declared before connection_, so it is destroyed after it: the directories outlast the
    // connection to the bank inside them.
    std::unique_ptr<TestDirectories> dirs_;
    // Shared by the test and the helpers below. Tests that replace the bank file close it and open
    // it again with that file's own password.
    DatabaseConnection connection_;
    QList<qint64> ids_; // the rowids of the three questions
};

namespace {

// Runs a query for one number. A statement that cannot be prepared or gives no row returns -1,
// which no count can equal, so a broken query fails the comparison instead of passing as 0.
qint64 scalar(DatabaseConnection& connection, const char* sql)
{
    StatementHandle s = connection.prepare(sql, nullptr);
    return s && sqlite3_step(s.get()) == SQLITE_ROW ? sqlite3_column_int64(s.get(), 0) : -1;
}

// How many different files the bank holds, however many questions use them. A failed count gives
// -1, so a test expecting 0 cannot pass on an error.
qint64 contents(DatabaseConnection& connection)
{
    qint64 count = 0;
    qint64 bytes = 0;
    QString error;
    return mediaContentTotals(connection, &count, &bytes, &error) ? count : -1;
}

// A failure here only warns and returns what the list holds, so it shows up in the caller's next
// check. Callers that may get an empty list use value(0), which gives a default item where [0]
// would be out of range.
QList<MediaItem> mediaOf(DatabaseConnection& connection, qint64 question)
{
    QList<MediaItem> items;
    QString error;
    if (!questionMedia(connection, question, &items, &error))
        qWarning("%s", qPrintable(error));
    return items;
}

// Joins all the pieces of the item's content. On failure it only warns, and the caller's
// comparison with the expected bytes then fails.
QByteArray bytesOf(DatabaseConnection& connection, const MediaItem& item)
{
    QByteArray bytes;
    QString error;
    if (!readMediaBytes(connection, item.content, &bytes, &error))
        qWarning("%s", qPrintable(error));
    return bytes;
}

} // namespace

// Runs before each test function and each data row. The questions are stored in two groups, 必答题
// for the first two and 抢答题 for the third, and later counts rely on that split.
void TestMediaStore::init()
{
    dirs_ = std::make_unique<TestDirectories>();
    QString error;
    QVERIFY2(createBank(dirs_->bankPath(), {question("1", "必答题"), question("2", "必答题"), question("3", "抢答题")}, &error),
             qPrintable(error));
    QVERIFY2(connection_.open(dirs_->bankPath(), bankPassword(), &error), qPrintable(error));
    // One test object serves all the tests, so without the clear a second run would append to the
    // old list and find six rowids, not three.
    ids_.clear();
    StatementHandle s = connection_.prepare("SELECT rowid FROM \"题库\" ORDER BY rowid", &error);
    while (sqlite3_step(s.get()) == SQLITE_ROW)
        ids_ << sqlite3_column_int64(s.get(), 0);
    QCOMPARE(ids_.size(), 3);
}

void TestMediaStore::cleanup()
{
    // Closed before the directories go, since Windows does not delete a file that is still open.
    connection_.close();
    dirs_.reset();
}

// Gives one question a picture for its stem and a sound for its answer, then checks the stored
// description, whole reads, slices and a read with a piece missing.
void TestMediaStore::storedAndReadBack()
{
    const QByteArray png = picture("PNG", 40, 30);
    // Long enough to be kept in two pieces.
    const QByteArray sound = wav(20000);
    MediaItem stored;
    QString error;
    QVERIFY2(putQuestionMedia(connection_, ids_[0], MediaRole::Stem, {png, QStringLiteral("地图.png")}, &stored, &error),
             qPrintable(error));
    QVERIFY2(putQuestionMedia(connection_, ids_[0], MediaRole::Answer, {sound, QStringLiteral("答案.wav")}, nullptr, &error),
             qPrintable(error));

    // The indexes below rely on the stem's picture being listed ahead of the answer's sound, which
    // is also the order they were stored in.
    const QList<MediaItem> items = mediaOf(connection_, ids_[0]);
    QCOMPARE(items.size(), 2);
    const MediaItem& p = items[0];
    QCOMPARE(p.role, MediaRole::Stem);
    QCOMPARE(p.kind, MediaKind::Picture);
    QCOMPARE(p.format, MediaFormat::Png);
    QCOMPARE(p.name, QStringLiteral("地图.png"));
    QCOMPARE(p.size, png.size());
    QCOMPARE(p.sha256, QCryptographicHash::hash(png, QCryptographicHash::Sha256));
    QCOMPARE(p.width, 40);
    QCOMPARE(p.height, 30);
    // The item handed back by the storing call and the one listed later carry the same id, so a
    // caller can keep the first without asking again.
    QCOMPARE(p.id, stored.id);
    QCOMPARE(bytesOf(connection_, p), png);
    QCOMPARE(items[1].role, MediaRole::Answer);
    QCOMPARE(items[1].kind, MediaKind::Sound);
    // The length comes from the sound itself: wav(20000) is 20 seconds, and nothing in the call
    // above states it.
    QCOMPARE(items[1].durationMs, qint64(20000));
    QCOMPARE(bytesOf(connection_, items[1]), sound);

    // A player reads a slice at a time, across the bank's pieces, the last slice short.
    QByteArray slice;
    // The pieces meet at byte 262144. The slice of 200 from 262100 takes 44 bytes from the first
    // piece and 156 from the second; the next two end and begin exactly on the border. The last
    // asks for 50 bytes with 10 left and gets 10, just as mid() cuts it.
    for (const auto& [offset, length] : {std::pair(100, 50), std::pair(262100, 200), std::pair(0, 262144), std::pair(262144, 1),
                                         std::pair(int(sound.size()) - 10, 50)}) {
        QVERIFY2(readMediaSlice(connection_, items[1].content, offset, length, &slice, &error), qPrintable(error));
        QCOMPARE(slice, sound.mid(offset, length));
    }
    // Reading exactly at the end succeeds with nothing, as a player that has read everything would
    // ask. One byte further is an error, and so is a content that does not exist.
    QVERIFY2(readMediaSlice(connection_, items[1].content, sound.size(), 5, &slice, &error), qPrintable(error));
    QVERIFY(slice.isEmpty());
    QVERIFY(!readMediaSlice(connection_, items[1].content, sound.size() + 1, 1, &slice, &error));
    QVERIFY(!readMediaSlice(connection_, 9999, 0, 1, &slice, &error));
    QVERIFY2(error.contains(QStringLiteral("找不到媒体内容 9999")), qPrintable(error));

    // A piece lost to damage is said, never filled in.
    QVERIFY(connection_.exec("DELETE FROM \"媒体数据\" WHERE \"序号\" = 1", &error));
    QVERIFY(!readMediaBytes(connection_, items[1].content, &slice, &error));
    QVERIFY2(error.contains(QStringLiteral("缺了一部分（从第 262144 字节起）")), qPrintable(error));
    // The slice still held bytes from earlier reads, so this shows that a failed read empties the
    // result and does not hand over the part it could find.
    QVERIFY(slice.isEmpty());

    QList<qint64> with;
    QVERIFY(questionsWithMedia(connection_, &with, &error));
    // The question has two media but is listed once.
    QCOMPARE(with, QList<qint64>{ids_[0]});
    QVERIFY(mediaOf(connection_, ids_[1]).isEmpty());
}

// Follows a read that hands over one piece at a time through callbacks: the full run, a run the
// taker ends, and runs that fail.
void TestMediaStore::readPieceByPiece()
{
    // Three pieces, the last one short.
    const QByteArray sound = wav(40000);
    // 40 seconds at 16000 bytes a second is about 640000 bytes, between two pieces (524288) and
    // three (786432). If the sample's rate changes, this stops the test before the piece sizes
    // below mislead.
    QVERIFY(sound.size() > 2 * 262144 && sound.size() < 3 * 262144);
    QString error;
    QVERIFY2(putQuestionMedia(connection_, ids_[0], MediaRole::Stem, {sound, QStringLiteral("长.wav")}, nullptr, &error),
             qPrintable(error));
    const qint64 content = mediaOf(connection_, ids_[0]).value(0).content;

    qint64 told = -1;
    QList<qint64> sizes;
    QByteArray joined;
    const auto sized = [&told](qint64 n) { told = n; };
    // Returning true asks for the next piece. The bytes are copied into joined during the call, so
    // nothing relies on the pointer afterwards.
    const auto take = [&](const char* data, qint64 count) {
        sizes << count;
        joined.append(data, qsizetype(count));
        return true;
    };
    QVERIFY2(readMediaPieces(connection_, content, sized, take, &error), qPrintable(error));
    QCOMPARE(told, sound.size());
    // Two full pieces and a remainder of about 115700 bytes: the last piece is neither padded nor
    // merged with the one before.
    QCOMPARE(sizes, (QList<qint64>{262144, 262144, sound.size() - 2 * 262144}));
    QCOMPARE(joined, sound);

    // The taker may stop the read: no more pieces, and no error.
    int pieces = 0;
    // The first call returns 1 < 2 and goes on, the second 2 < 2 and stops, so the third piece is
    // never handed over. The result is still true: a caller that stops must remember that itself.
    QVERIFY2(readMediaPieces(
                 connection_, content, sized, [&pieces](const char*, qint64) { return ++pieces < 2; }, &error),
             qPrintable(error));
    QCOMPARE(pieces, 2);

    // A content gone, and a piece lost after the first: said, after the pieces before it.
    QVERIFY(!readMediaPieces(connection_, 9999, sized, take, &error));
    QVERIFY2(error.contains(QStringLiteral("找不到媒体内容 9999")), qPrintable(error));
    QVERIFY(connection_.exec("DELETE FROM \"媒体数据\" WHERE \"序号\" = 1", &error));
    // The full read left three sizes in the list; emptied here, it shows only what the failing
    // read hands over.
    sizes.clear();
    QVERIFY(!readMediaPieces(connection_, content, sized, take, &error));
    QVERIFY2(error.contains(QStringLiteral("缺了一部分（从第 262144 字节起）")), qPrintable(error));
    // The first piece reached the taker before the failure was known. Unlike readMediaBytes, this
    // read can return false after giving out data, so a taker must be ready to discard it.
    QCOMPARE(sizes, QList<qint64>{262144});
}

// Two questions use the same bytes under different names and in different roles. The stored
// content must outlive the first removal and go with the second.
void TestMediaStore::sameFileStoredOnce()
{
    const QByteArray png = picture("PNG", 20, 20);
    QString error;
    QVERIFY2(putQuestionMedia(connection_, ids_[0], MediaRole::Stem, {png, "a.png"}, nullptr, &error), qPrintable(error));
    QVERIFY2(putQuestionMedia(connection_, ids_[1], MediaRole::Answer, {png, "b.png"}, nullptr, &error), qPrintable(error));
    QCOMPARE(contents(connection_), 1);
    QCOMPARE(mediaOf(connection_, ids_[0])[0].content, mediaOf(connection_, ids_[1])[0].content);

    bool removed = false;
    QVERIFY(removeQuestionMedia(connection_, ids_[0], MediaRole::Stem, MediaKind::Picture, &removed, &error));
    QVERIFY(removed);
    QCOMPARE(contents(connection_), 1); // still used by the second question
    QCOMPARE(bytesOf(connection_, mediaOf(connection_, ids_[1])[0]), png);
    // Removing what is already gone succeeds and only reports removed as false, so callers need
    // not check beforehand.
    QVERIFY(removeQuestionMedia(connection_, ids_[0], MediaRole::Stem, MediaKind::Picture, &removed, &error));
    QVERIFY(!removed);
    QVERIFY(removeAllQuestionMedia(connection_, ids_[1], &error));
    QCOMPARE(contents(connection_), 0);
}

void TestMediaStore::replacedBySameOrOther_data()
{
    QTest::addColumn<bool>("same");
    QTest::newRow("by the same file") << true;
    QTest::newRow("by another file") << false;
}

// Both files are pictures in the same role, so the second takes the first's place. With the same
// file twice, the old use must not take the content away with it, since the new use needs those
// very bytes.
void TestMediaStore::replacedBySameOrOther()
{
    QFETCH(bool, same);
    const QByteArray first = picture("PNG", 20, 20, Qt::red);
    const QByteArray second = same ? first : picture("JPG", 30, 10, Qt::blue);
    QString error;
    QVERIFY2(putQuestionMedia(connection_, ids_[2], MediaRole::Stem, {first, "1.png"}, nullptr, &error), qPrintable(error));
    QVERIFY2(putQuestionMedia(connection_, ids_[2], MediaRole::Stem, {second, "2"}, nullptr, &error), qPrintable(error));
    const QList<MediaItem> items = mediaOf(connection_, ids_[2]);
    QCOMPARE(items.size(), 1);
    // The name belongs to the use, not to the bytes: even when the same file is stored again, the
    // new name replaces 1.png.
    QCOMPARE(items[0].name, QStringLiteral("2"));
    QCOMPARE(bytesOf(connection_, items[0]), second);
    QCOMPARE(contents(connection_), 1); // the first file went with its last use
}

void TestMediaStore::refusedFileLeavesBankAlone_data()
{
    QTest::addColumn<qint64>("question"); // 0: the first question
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected");
    // Only a header that claims 100000 × 100000 pixels, so the refusal has to come from the stated
    // size. The message must name the group, the question and the file.
    QTest::newRow("too many pixels") << qint64(0) << pngHeader(100000, 100000)
                                     << QStringLiteral("组别“必答题”第 1 题的文件“文件”是 100000 × 100000 像素");
    QTest::newRow("not media") << qint64(0) << QByteArray("<html></html>") << QStringLiteral("不是本程序认识的");
    // A sound picture on purpose: the missing row is then the only reason left to refuse it.
    QTest::newRow("no such question") << qint64(999) << picture("PNG", 2, 2) << QStringLiteral("没有第 999 行的题目");
}

void TestMediaStore::refusedFileLeavesBankAlone()
{
    QFETCH(qint64, question);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);
    QString error;
    // The data function runs before init() fills ids_ for the row, so a row holds 0 and the real
    // rowid is put in here.
    QVERIFY(!putQuestionMedia(connection_, question ? question : ids_[0], MediaRole::Stem, {bytes, "文件"}, nullptr, &error));
    QVERIFY2(error.contains(expected), qPrintable(error));
    // Starts as true so that a check that never writes its answer fails the test. A refused file
    // must not even create the media tables, which this bank does not have yet.
    bool exists = true;
    QVERIFY(mediaTablesExist(connection_, &exists, &error));
    QVERIFY(!exists);
}

// SQLite does not nest BEGIN, so storing has to work within a transaction the caller already
// holds, and must leave ending it to the caller.
void TestMediaStore::insideTheCallersTransaction()
{
    QString error;
    QVERIFY(connection_.exec("BEGIN IMMEDIATE", &error));
    QVERIFY2(putQuestionMedia(connection_, ids_[0], MediaRole::Stem, {picture("PNG", 3, 3), "a"}, nullptr, &error),
             qPrintable(error));
    // A refused file inside the transaction leaves what came before it.
    QVERIFY(!putQuestionMedia(connection_, ids_[1], MediaRole::Stem, {QByteArray("x"), "b"}, nullptr, &error));
    // Had the refusal rolled everything back, the first question's picture would be gone too, and
    // the ROLLBACK below would have no transaction to end.
    QCOMPARE(mediaOf(connection_, ids_[0]).size(), 1);
    QVERIFY(connection_.exec("ROLLBACK", &error));
    QVERIFY(mediaOf(connection_, ids_[0]).isEmpty());
    // The rollback also takes away the media tables created inside the transaction. Without them
    // the count is 0 and not an error.
    QCOMPARE(contents(connection_), 0);
}

void TestMediaStore::replacingImportRemovesMedia()
{
    QString error;
    QVERIFY(putQuestionMedia(connection_, ids_[0], MediaRole::Stem, {picture("PNG", 3, 3), "a"}, nullptr, &error));
    QVERIFY(putQuestionMedia(connection_, ids_[2], MediaRole::Stem, {wav(100), "b"}, nullptr, &error));
    BankWriter writer(connection_, ImportMode::Replace);
    QVERIFY2(writer.begin(&error), qPrintable(error));
    Question q;
    q.group = QStringLiteral("必答题");
    q.stem = QStringLiteral("新题");
    q.answer = QStringLiteral("A");
    // Three new questions for the three removed, so the old rowids can come back. Media left
    // behind would then show up under a new question.
    QVERIFY(writer.add(q, &error));
    QVERIFY(writer.add(q, &error));
    QVERIFY(writer.add(q, &error));
    QVERIFY2(writer.commit(&error), qPrintable(error));
    // The new rows may take the old rowids; none of them inherits a picture.
    QCOMPARE(scalar(connection_, "SELECT count(*) FROM \"题目媒体\""), 0);
    QCOMPARE(contents(connection_), 0);
}

// A replacing import removes the media as it begins, within its transaction, so giving it up must
// bring back both the use and the bytes.
void TestMediaStore::importRolledBackKeepsMedia()
{
    QString error;
    const QByteArray png = picture("PNG", 3, 3);
    QVERIFY(putQuestionMedia(connection_, ids_[0], MediaRole::Stem, {png, "a"}, nullptr, &error));
    {
        // The braces end the writer's life before the check: its destruction is what undoes the
        // import.
        BankWriter writer(connection_, ImportMode::Replace);
        QVERIFY2(writer.begin(&error), qPrintable(error));
        QCOMPARE(scalar(connection_, "SELECT count(*) FROM \"题目媒体\""), 0);
        // Gone without a commit, as a failed or cancelled import is.
    }
    QCOMPARE(bytesOf(connection_, mediaOf(connection_, ids_[0]).value(0)), png);
}

void TestMediaStore::importGivesItsQuestionsMedia_data()
{
    QTest::addColumn<bool>("committed");
    QTest::newRow("committed") << true;
    QTest::newRow("rolled back") << false;
}

void TestMediaStore::importGivesItsQuestionsMedia()
{
    // An import writes each question and then its media, in its one
    // transaction: a failed import leaves neither.
    QFETCH(bool, committed);
    QString error;
    const QByteArray png = picture("PNG", 5, 5);
    // Kept outside the writer's block, as the rowids are checked once the import has been
    // committed or undone.
    QList<qint64> added;
    {
        BankWriter writer(connection_, ImportMode::Replace);
        QVERIFY2(writer.begin(&error), qPrintable(error));
        for (int i = 0; i < 2; ++i) {
            Question q;
            q.number = QString::number(i + 1);
            q.group = QStringLiteral("看图题");
            q.answer = QStringLiteral("A");
            QVERIFY(writer.add(q, &error));
            added << writer.lastAdded();
            // Needs the rowid of the question just added, so it must follow add() and come before
            // the next one. It works inside the writer's open transaction.
            QVERIFY2(putQuestionMedia(connection_, writer.lastAdded(), MediaRole::Stem, {png, "同一张.png"}, nullptr, &error),
                     qPrintable(error));
        }
        if (committed)
            QVERIFY2(writer.commit(&error), qPrintable(error));
    }
    QCOMPARE(added.size(), 2);
    QVERIFY(added[0] != added[1]);
    if (committed) {
        for (qint64 id : added)
            QCOMPARE(bytesOf(connection_, mediaOf(connection_, id).value(0)), png);
        // Both questions came with the same picture, and the import stores it once, as single
        // additions do.
        QCOMPARE(contents(connection_), 1);
    } else {
        // The three questions from init() are back, not the two imported. The media tables were
        // first created inside the import, so they vanish with it.
        QCOMPARE(scalar(connection_, "SELECT count(*) FROM \"题库\""), 3);
        bool exists = true;
        QVERIFY(mediaTablesExist(connection_, &exists, &error));
        QVERIFY(!exists);
    }
}

void TestMediaStore::rowsRemovedAsAnOlderCopyDoes()
{
    // An older copy of the program knows nothing of media: it removes rows
    // of 题库 with its own statements, and the bank's triggers follow.
    QString error;
    const QByteArray png = picture("PNG", 3, 3);
    QVERIFY(putQuestionMedia(connection_, ids_[0], MediaRole::Stem, {png, "a"}, nullptr, &error));
    // The first two questions share the picture, so deleting one of them must remove its use but
    // leave two contents: the picture and the sound.
    QVERIFY(putQuestionMedia(connection_, ids_[1], MediaRole::Stem, {png, "a"}, nullptr, &error));
    QVERIFY(putQuestionMedia(connection_, ids_[2], MediaRole::Answer, {wav(50), "b"}, nullptr, &error));
    QVERIFY(connection_.exec(QStringLiteral("DELETE FROM \"题库\" WHERE rowid = %1").arg(ids_[0]).toUtf8(), &error));
    QVERIFY(mediaOf(connection_, ids_[0]).isEmpty());
    QCOMPARE(contents(connection_), 2);
    // A DELETE without WHERE still fires the triggers for each row; SQLite takes its shortcut past
    // them only for a table that has none. The row inserted next may reuse an old rowid and must
    // come without media.
    QVERIFY(connection_.exec("BEGIN; DELETE FROM \"题库\"; INSERT INTO \"题库\" (\"组别\") VALUES ('必答题'); COMMIT", &error));
    QCOMPARE(scalar(connection_, "SELECT count(*) FROM \"题目媒体\""), 0);
    QCOMPARE(contents(connection_), 0);
}

void TestMediaStore::bankMadeBeforeMediaTakesThem()
{
    // A bank the program made before it kept media: it gains them, and
    // counts and draws go on as before.
    connection_.close();
    // QFile::copy does not overwrite an existing file, so the bank from init() has to go first.
    QFile::remove(dirs_->bankPath());
    QVERIFY(QFile::copy(QStringLiteral(QUIZDRAW_SOURCE_DIR "/tests/data/banks/sqlcipher3.db"), dirs_->bankPath()));
    // The copy keeps the permissions of the file in the source tree, which may be read-only, and
    // the bank has to be written to.
    QFile::setPermissions(dirs_->bankPath(), QFile::ReadOwner | QFile::WriteOwner);
    QString error;
    QVERIFY2(connection_.open(dirs_->bankPath(), defaultBankPassword(), &error), qPrintable(error));
    bool exists = true;
    QVERIFY(mediaTablesExist(connection_, &exists, &error));
    QVERIFY(!exists);
    QList<MediaItem> none;
    // Asking for a question's media in a bank without media tables is no error: the answer is an
    // empty list.
    QVERIFY(questionMedia(connection_, 1, &none, &error));
    QVERIFY(none.isEmpty());
    const qint64 first = scalar(connection_, "SELECT min(rowid) FROM \"题库\"");
    QVERIFY2(putQuestionMedia(connection_, first, MediaRole::Stem, {picture("JPG", 8, 8), "p.jpg"}, nullptr, &error),
             qPrintable(error));
    // Closed so that the store below opens the changed bank anew, as a later run of the program
    // would, and does not see it through this connection.
    connection_.close();

    QuestionStore store;
    QVERIFY2(store.open(dirs_->bankPath(), defaultBankPassword(), &error), qPrintable(error));
    QCOMPARE(store.counts(QStringLiteral("必答题")), (GroupCounts{2, 2}));
    // A fixed seed, so the same question is picked on each run with the same library.
    std::mt19937 generator(7);
    const std::optional<Question> drawn = store.pickUndrawn(QStringLiteral("抢答题"), Preset::None, generator);
    QVERIFY(drawn);
    JournalEntry entry = journalEntryFor(JournalKind::Draw, *drawn, QStringLiteral("2027-01-04T20:00:00+08:00"));
    QCOMPARE(store.markDrawn(*drawn, &entry, nullptr, &error), QuestionStore::MarkOutcome::Done);
    // Marking a question as drawn writes to the same bank, and the picture added before it must
    // still be there.
    QCOMPARE(mediaOf(store.connection(), first).size(), 1);
}

// Checks a kept bank in which questions 1 and 2 share one picture, as stem and as answer, and
// question 3 has a half-second sound. Making that file anew would defeat the test, which is there
// to notice a change in how media are read.
void TestMediaStore::bankWithMediaOfThisVersion()
{
    // A bank this version wrote media into, kept as it was written: later
    // versions must go on reading it.
    connection_.close();
    QFile::remove(dirs_->bankPath());
    QVERIFY(QFile::copy(QStringLiteral(QUIZDRAW_SOURCE_DIR "/tests/data/banks/media.db"), dirs_->bankPath()));
    QFile::setPermissions(dirs_->bankPath(), QFile::ReadOwner | QFile::WriteOwner);
    QString error;
    QVERIFY2(connection_.open(dirs_->bankPath(), defaultBankPassword(), &error), qPrintable(error));
    QFile red(QStringLiteral(QUIZDRAW_SOURCE_DIR "/tests/data/media/pictures/red.png"));
    QVERIFY(red.open(QIODevice::ReadOnly));
    // This local name hides the sample function picture() for the rest of the test.
    const QByteArray picture = red.readAll();
    QList<qint64> with;
    QVERIFY2(questionsWithMedia(connection_, &with, &error), qPrintable(error));
    QCOMPARE(with, (QList<qint64>{1, 2, 3}));
    const QList<MediaItem> first = mediaOf(connection_, 1);
    const QList<MediaItem> second = mediaOf(connection_, 2);
    const QList<MediaItem> third = mediaOf(connection_, 3);
    QCOMPARE(first.size(), 1);
    QCOMPARE(second.size(), 1);
    QCOMPARE(third.size(), 1);
    QCOMPARE(first[0].role, MediaRole::Stem);
    QCOMPARE(first[0].name, QStringLiteral("a.png"));
    QCOMPARE(first[0].width, 8);
    QCOMPARE(bytesOf(connection_, first[0]), picture);
    QCOMPARE(second[0].role, MediaRole::Answer);
    QCOMPARE(second[0].content, first[0].content);
    QCOMPARE(third[0].kind, MediaKind::Sound);
    QCOMPARE(third[0].durationMs, qint64(500));
    QCOMPARE(bytesOf(connection_, third[0]).size(), third[0].size);
    QCOMPARE(contents(connection_), 2);
}

void TestMediaStore::questionTableUnchanged()
{
    // Reads the table's own CREATE statement. The media triggers are separate rows under their own
    // names, so adding them does not change this text, but a new column would.
    auto tableInfo = [this]() {
        QStringList columns;
        StatementHandle s = connection_.prepare("SELECT sql FROM sqlite_master WHERE name = '题库'", nullptr);
        while (s && sqlite3_step(s.get()) == SQLITE_ROW)
            columns << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 0)));
        return columns;
    };
    // Taken before the first file is stored, as that is when the media tables and triggers come
    // into the bank.
    const QStringList before = tableInfo();
    QString error;
    QVERIFY(putQuestionMedia(connection_, ids_[0], MediaRole::Stem, {picture("PNG", 3, 3), "a"}, nullptr, &error));
    QCOMPARE(tableInfo(), before);
    QVERIFY2(verifyQuestionTable(connection_, &error), qPrintable(error));
    QList<Question> all;
    QVERIFY(readAllQuestions(connection_, &all, &error));
    QCOMPARE(all.size(), 3);
}

void TestMediaStore::nothingInTheClearOnDisk()
{
    // A marker inside the picture: if it turns up in any file, the picture
    // reached the disk unencrypted.
    const QByteArray marker = "QZD-MARKER-7f3a91c2";
    // An SVG is text, so the marker stands in the file byte for byte and a plain search can find
    // it.
    const QByteArray file = svg("<desc>" + marker + "</desc>");
    QString error;
    QVERIFY2(putQuestionMedia(connection_, ids_[0], MediaRole::Stem, {file, "标志.svg"}, nullptr, &error), qPrintable(error));
    QVERIFY(putQuestionMedia(connection_, ids_[1], MediaRole::Answer, {file, "标志.svg"}, nullptr, &error));
    QVERIFY(removeAllQuestionMedia(connection_, ids_[1], &error));
    // Proves that the marker's file really is in the bank. Without this, the search below would
    // also pass if nothing had been stored.
    QCOMPARE(bytesOf(connection_, mediaOf(connection_, ids_[0]).value(0)), file);
    connection_.close();
    // Hidden files and subfolders are included, so journals or copies left beside the bank are
    // searched as well.
    QDirIterator it(dirs_->programDir(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    // etilqs_ is the prefix SQLite gives its temporary files, which may lie outside the program's
    // folder.
    QDirIterator temp(QDir::tempPath(), {QStringLiteral("etilqs_*")}, QDir::Files);
    QVERIFY2(!temp.hasNext(), "an engine temporary file was left behind");
    while (it.hasNext()) {
        QFile f(it.next());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY2(!f.readAll().contains(marker), qPrintable(f.fileName()));
    }
}

void TestMediaStore::damageIsFound_data()
{
    QTest::addColumn<QByteArray>("damage"); // statements run on the bank; empty: none
    QTest::addColumn<QString>("expected");  // empty: nothing found
    // Whether the check beside a contest, which reads the pieces alone, finds it too.
    QTest::addColumn<bool>("inPieces");
    QTest::newRow("whole") << QByteArray() << "" << true;
    // The blank piece is as long as the one it replaces, so sizes and piece numbers still agree
    // and only a comparison of the contents can tell. Content 2 is the sound, stored second in a
    // new bank.
    QTest::newRow("a byte changed") << QByteArray("UPDATE \"媒体数据\" SET \"数据\" = zeroblob(length(\"数据\")) "
                                                  "WHERE \"内容\" = 2 AND \"序号\" = 0")
                                    << "“铃.wav”（内容 2）的内容和存入时不同" << true;
    // No content number is needed: the tiny picture fits in piece 0, so only the sound has a piece
    // 1.
    QTest::newRow("a piece missing") << QByteArray("DELETE FROM \"媒体数据\" WHERE \"序号\" = 1")
                                     << "“铃.wav”（内容 2）缺了一部分" << true;
    // With the trigger dropped first, deleting the question leaves its picture pointing at a row
    // that is gone. The pieces themselves are whole, which is why the check of pieces alone has
    // nothing to report.
    QTest::newRow("the question gone behind the triggers' back")
        << QByteArray("DROP TRIGGER \"题库_删除媒体\"; DELETE FROM \"题库\" WHERE rowid = 1") << "但题库里没有这一行" << false;
}

void TestMediaStore::damageIsFound()
{
    QFETCH(QByteArray, damage);
    QFETCH(QString, expected);
    QFETCH(bool, inPieces);
    QString error;
    QVERIFY(putQuestionMedia(connection_, ids_[0], MediaRole::Stem, {picture("PNG", 4, 4), "图.png"}, nullptr, &error));
    QVERIFY(putQuestionMedia(connection_, ids_[1], MediaRole::Stem, {wav(20000), "铃.wav"}, nullptr, &error));
    if (!damage.isEmpty())
        QVERIFY2(connection_.exec(damage.constData(), &error), qPrintable(error));
    QStringList problems;
    // The return value says whether the check could run, not whether the bank is whole: damage
    // comes back as true with a filled list.
    QVERIFY2(findMediaProblems(connection_, &problems, &error), qPrintable(error));
    if (expected.isEmpty()) {
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
        return;
    }
    // One damage gives one message: a missing piece is not told a second time as changed content.
    QCOMPARE(problems.size(), 1);
    QVERIFY2(problems[0].contains(expected), qPrintable(problems[0]));

    QStringList inPiecesFound;
    QVERIFY2(findMediaDamage(connection_, {}, &inPiecesFound, &error), qPrintable(error));
    // Where both checks see the damage they must word it the same way, as the whole lists are
    // compared.
    QCOMPARE(inPiecesFound, inPieces ? problems : QStringList());
}

namespace {

// A sound of 4 MB for the second question, then one page zeroed in the
// middle of the file, as a failing disk or a copy cut short leaves it:
// nearly every page holds the sound's pieces.
void damageTheMediaPages(DatabaseConnection& connection, qint64 question, const QString& bankPath)
{
    QString error;
    QVERIFY2(putQuestionMedia(connection, question, MediaRole::Stem, {wav(250000), "长.wav"}, nullptr, &error),
             qPrintable(error));
    // Closed before the file is changed from outside, so that no open connection holds it or still
    // has its pages in memory.
    connection.close();
    QFile file(bankPath);
    QVERIFY(file.open(QIODevice::ReadWrite));
    // The sound alone is about 4000000 bytes, so a file above 4194304 shows that it reached the
    // bank file itself, where the middle is about to be overwritten.
    QVERIFY(file.size() > 4 << 20);
    // Dividing and multiplying by 4096 rounds down to the start of a page. For a file of 4300000
    // bytes the middle is 2150000 and the write begins at 2146304, so exactly one page is lost.
    QVERIFY(file.seek(file.size() / 2 / 4096 * 4096));
    QVERIFY(file.write(QByteArray(4096, '\0')) == 4096);
}

} // namespace

void TestMediaStore::damagedPiecesFoundAfterTheOpening()
{
    damageTheMediaPages(connection_, ids_[1], dirs_->bankPath());
    // A failed QVERIFY in the helper returns only from the helper, so the test has to ask and stop
    // here itself.
    if (QTest::currentTestFailed())
        return;
    QString error;
    // The opening reads the questions' pages, not the media's, and finds nothing wrong.
    BankOpening opening = openBankFile(dirs_->bankPath(), bankPassword());
    QVERIFY2(opening.opened, qPrintable(opening.error));
    QCOMPARE(opening.damage, QString());

    // Asked to stop, the check beside the contest stops before it finds anything.
    QStringList problems;
    // The stop function says true from its first call. The check then returns true with an empty
    // list, so a caller that stops it must not read the empty list as a whole bank.
    QVERIFY2(findMediaDamage(
                 opening.connection, [] { return true; }, &problems, &error),
             qPrintable(error));
    QVERIFY(problems.isEmpty());
    QVERIFY2(findMediaDamage(opening.connection, {}, &problems, &error), qPrintable(error));
    // The same connection, asked again without a stop, finds the damage, so the empty list above
    // came from stopping.
    QCOMPARE(problems.size(), 1);
    QVERIFY2(problems[0].contains(QStringLiteral("“长.wav”")), qPrintable(problems[0]));
}

void TestMediaStore::damagedPiecesToldAfterTheStart()
{
    // The program started as main() starts it: the bank opens without
    // waiting for the media's pages, and their damage is told once found.
    damageTheMediaPages(connection_, ids_[1], dirs_->bankPath());
    if (QTest::currentTestFailed())
        return;
    // The helper has already closed connection_, so the program opens the damaged bank with no
    // other connection on it.
    StartedProgram program(*dirs_);
    QVERIFY(program.store.isOpen());
    QCOMPARE(program.store.counts(QStringLiteral("必答题")).total, 2);
    // Both phrases must stand in the same notice: one about damage and another that merely names
    // the file would not do.
    const auto told = [&] {
        return std::any_of(program.notices.texts.cbegin(), program.notices.texts.cend(), [](const QString& text) {
            return text.contains(QStringLiteral("已经损坏")) && text.contains(QStringLiteral("“长.wav”"));
        });
    };
    // The wait keeps the event loop running, so a check that finishes after the start can still
    // deliver its notice.
    QTRY_VERIFY_WITH_TIMEOUT(told(), 30000);
    // The damage is told in a single notice, and the start itself adds no other.
    QCOMPARE(program.notices.texts.size(), 1);
}

QTEST_MAIN(TestMediaStore)
#include "tst_mediastore.moc"
