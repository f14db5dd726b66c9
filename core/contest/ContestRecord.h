// The contest record: one CSV line for every draw, every undo, every reset
// and every new bank, so that what happened on stage can be checked
// afterwards. UTF-8 with a byte order mark, a header row and CRLF line ends,
// which a spreadsheet opens as it is.
#pragma once

#include "core/bank/Journal.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>

// The columns: time (the computer's local time when the line is written, as
// 2026-12-14 06:43:51), 动作, 组别, 题号, 题型, and the stem's first 40
// characters. Fields are quoted where CSV needs it; line breaks inside the
// stem become spaces, so every entry is one line.
QByteArray contestRecordLine(const QDateTime& time, const QString& action, const QString& group, const QString& number,
                             const QString& type, const QString& stem);
// The same with the time as the journal keeps it (ISO 8601 with its offset).
QByteArray contestRecordLine(const QString& time, const QString& action, const QString& group, const QString& number,
                             const QString& type, const QString& stem);
// One more field of a line, made safe the way the fields above are.
QString contestRecordField(const QString& text);
// The first line of a new record file.
QByteArray contestRecordHeader();
// A time as the journal keeps it: ISO 8601 with the offset, so that the
// moment stays exact whatever the computer's time zone is later.
QString contestRecordTime(const QDateTime& time);
// A journal time as the record shows it: local time, to the second, in the
// form every spreadsheet reads as a date and time.
QString contestRecordShownTime(const QString& journalTime);
// A line as the catch-up compares it: lines written before the record showed
// local time (ISO 8601 with an offset) compare equal to today's form, and a
// score line compares by its time, action, question and team, whatever its
// 分数变化 and 总分 columns say (older versions wrote them in whole points
// where a plan with judges' marks now writes tenths).
QByteArray contestRecordLineKey(const QByteArray& line);
// The stem as the record shows it: its first 40 characters on one line.
QString contestRecordExcerpt(const QString& stem);

// Appends line to path and syncs it to disk before returning. A new file is
// made readable by its owner only and starts with the byte order mark and
// the header row; a file that exists is never given either. A line
// that could not be written whole is taken back, so the file never holds half
// a line. False with *error saying which file failed, why, and what to do.
bool appendContestRecordLine(const QString& path, const QByteArray& line, QString* error);

class ContestRecord {
public:
    // An empty path keeps no record.
    explicit ContestRecord(QString path = {});

    QString path() const { return path_; }
    // The entry's line, once the entry is committed to the journal.
    // tenths: its score columns show one decimal.
    bool append(const JournalEntry& entry, bool tenths, QString* error);
    // The clock's time as an entry keeps it.
    QString now() const { return contestRecordTime(clock()); }

    // Where the time comes from; tests pin it.
    std::function<QDateTime()> clock = [] { return QDateTime::currentDateTime(); };

private:
    QString path_;
};

// The record's file beside a bank file.
QString contestRecordFileBeside(const QString& bankFile);
