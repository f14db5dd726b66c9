// The bank a contest runs on and its record file. Everything that journals
// during a contest (the draws, the scores, the buzz session) is given this
// one object: its journal transactions go into this bank, and their record
// lines into this record, which says once when it stops taking lines and
// once when it takes them again.
#pragma once

#include "core/bank/JournalTransaction.h"
#include "core/contest/ContestRecord.h"

#include <QObject>
#include <QString>

class QuestionStore;

class ContestBank : public QObject, public JournalRecordWriter {
    Q_OBJECT
public:
    // store: the bank as the program opens, swaps and closes it.
    explicit ContestBank(QuestionStore& store, QObject* parent = nullptr);

    QuestionStore& store() { return store_; }

    // Where committed entries are recorded; none when never set.
    void setRecord(const ContestRecord& record) { record_ = record; }
    const ContestRecord& record() const { return record_; }
    // The record's clock, as an entry keeps the time.
    QString now() const { return record_.now(); }
    // The scores' unit: the record's score columns show one decimal under a plan with judges' marks.
    void setRecordInTenths(bool tenths) { recordInTenths_ = tenths; }

    // The record line of an entry just committed to the journal; after a
    // failure the lines missed meanwhile go in with it. False when there is
    // no record or it could not be written (recordFailing says why).
    bool writeLine(const JournalEntry& entry) override;
    // Appends every line the record lacks: a bank seen for the first time,
    // entries another program journaled. Nothing for a read-only bank.
    void catchUpRecord();

signals:
    // A record line could not be written: said at the first failure after a
    // success, or at the first failure of the run.
    void recordFailing(const QString& message);
    // A record line was written after a failure; the lines missed meanwhile
    // were written with it.
    void recordWorking();

private:
    void noteRecord(bool written, const QString& error);

    QuestionStore& store_;
    ContestRecord record_;
    bool recordInTenths_ = false;
    enum class RecordState { Unknown, Working, Failing } recordState_ = RecordState::Unknown;
};
