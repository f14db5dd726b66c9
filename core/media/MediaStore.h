// The pictures, sounds and videos of a bank's questions, kept in the bank
// itself so that it stays one encrypted file and nothing shows before the
// contest. Three tables beside 题库, which keeps its columns, so older copies
// of the program open and draw from a bank with media and just don't show
// them:
//   媒体内容  one row per distinct file, keyed by its SHA-256: a picture used
//            by two questions is stored once;
//   媒体数据  its bytes, in pieces of 256 KB, so that a player seeking in a
//            large video reads only the piece it needs;
//   题目媒体  one row per question, place (题干/答案) and kind, naming its
//            content, with the file's name, format and header sizes.
// Triggers, run by every copy of the program alike, drop a question's media
// when its row goes (an older copy's replacing import too) and a content
// when no question uses it any more. Bytes are read from the bank into
// memory, never written to a file in the clear.
#pragma once

#include "core/media/MediaFormat.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class DatabaseConnection;

// A file is kept in pieces of this size; a player asking piece by piece
// reads one piece per bank read.
constexpr qint64 kMediaPieceBytes = 256 * 1024;

inline const QString kMediaLinkTable = QStringLiteral("题目媒体");
inline const QString kMediaContentTable = QStringLiteral("媒体内容");

struct MediaItem {
    qint64 id = 0;       // the 题目媒体 row
    qint64 question = 0; // the 题库 rowid
    MediaRole role = MediaRole::Stem;
    MediaKind kind = MediaKind::Picture;
    MediaFormat format = MediaFormat::Unknown;
    QString name; // the file's name as it was added
    qint64 content = 0;
    qint64 size = 0;
    QByteArray sha256;
    int width = 0;
    int height = 0;
    qint64 durationMs = 0;
};

// One file to give a question: its bytes and the name it came by.
struct MediaFile {
    QByteArray bytes;
    QString name;
    // The bytes' SHA-256 when the caller has it already (an import giving
    // one picture to many questions); empty: computed here.
    QByteArray sha256;
    // For a picture larger than any screen: the same picture scaled to fit
    // kStageCopyBounds, upright, made by the caller (core decodes no
    // pictures), stored beside the original for the stage to decode in
    // its time. Empty: none, or the picture needs none.
    QByteArray stageCopy;
};

// The largest size the stage shows a picture at: a 4K projector, the
// picture alone on it. A picture that fits within it gets no stage copy.
constexpr int kStageCopyWidth = 3840;
constexpr int kStageCopyHeight = 2160;

// Creates both tables, their indexes and triggers where missing. Inside the
// caller's transaction when there is one.
bool createMediaTables(DatabaseConnection& connection, QString* error);
// Whether the bank has the media tables; an older bank has not.
bool mediaTablesExist(DatabaseConnection& connection, bool* exists, QString* error);

// Gives question its media of role and of the file's kind, replacing the
// one it had: checked (format and limits), then written in one transaction,
// or a savepoint inside the caller's. *error names the question and the file.
bool putQuestionMedia(DatabaseConnection& connection, qint64 question, MediaRole role, const MediaFile& file, MediaItem* stored,
                      QString* error);
// The stage copy of a picture's content (0 when it has none, or the bank has
// no stage copies): what the stage decodes in place of a large original.
bool stageCopyOf(DatabaseConnection& connection, qint64 content, qint64* copy, QString* error);
// Removes the question's media of role and kind; *removed is false when it had none.
bool removeQuestionMedia(DatabaseConnection& connection, qint64 question, MediaRole role, MediaKind kind, bool* removed,
                         QString* error);
// Removes every media of the question.
bool removeAllQuestionMedia(DatabaseConnection& connection, qint64 question, QString* error);

// The question's media, stem before answer, pictures before sounds before videos.
bool questionMedia(DatabaseConnection& connection, qint64 question, QList<MediaItem>* items, QString* error);
// Which questions of the bank have any media (rowids, ascending).
bool questionsWithMedia(DatabaseConnection& connection, QList<qint64>* questions, QString* error);
// The whole file of a content.
bool readMediaBytes(DatabaseConnection& connection, qint64 content, QByteArray* bytes, QString* error);
// The whole file of a content in one read of the bank, handed to take piece
// by piece as each is read and decrypted, so that a reader (a decoder) can
// start on the first pieces while the rest are read; sized is told the
// file's size first. take returns false to stop the read early (true is
// returned then). A missing piece is an error after the pieces before it.
bool readMediaPieces(DatabaseConnection& connection, qint64 content, const std::function<void(qint64)>& sized,
                     const std::function<bool(const char*, qint64)>& take, QString* error);
// Up to length bytes of a content from offset, for a player that asks for
// the stream piece by piece; fewer at the end.
bool readMediaSlice(DatabaseConnection& connection, qint64 content, qint64 offset, qint64 length, QByteArray* bytes,
                    QString* error);

// What is wrong with the bank's media, one line each (empty when nothing):
// a content whose bytes are missing, cut short or no longer match their
// SHA-256, a media row whose question or content is gone. Reads every
// media byte, so it is for the bank tool's check or a worker thread.
bool findMediaProblems(DatabaseConnection& connection, QStringList* problems, QString* error);

// The same for the media's bytes alone, for a check that runs beside a
// contest: every piece read in a read of its own, so that a draw's write is
// never held back longer than one piece takes, and a content the program
// removes meanwhile is no damage. Stops early, finding nothing more, when
// stop returns true or the bank stays busy.
bool findMediaDamage(DatabaseConnection& connection, const std::function<bool()>& stop, QStringList* problems, QString* error);

// How many distinct contents the bank holds, and their bytes in all.
bool mediaContentTotals(DatabaseConnection& connection, qint64* contents, qint64* bytes, QString* error);
