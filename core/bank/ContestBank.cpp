/*
 * Keeps the record file in step with the bank's journal: both ways of writing hand their outcome
 * to noteRecord, whose remembered state decides how the next line is written and when a signal
 * goes out.
 */
#include "core/bank/ContestBank.h"

#include "core/bank/QuestionStore.h"

ContestBank::ContestBank(QuestionStore& store, QObject* parent)
    : QObject(parent)
    , store_(store)
{
}

bool ContestBank::writeLine(const JournalEntry& entry)
{
    if (record_.path().isEmpty())
        return false;
    QString error;
    // After a failure, appending entry alone would leave a gap, so the missing lines are taken
    // from the bank, where entry is already committed.
    const bool written = recordState_ == RecordState::Failing
                           ? catchUpRecordFile(store_.connection(), record_.path(), nullptr, &error, recordInTenths_)
                           : record_.append(entry, recordInTenths_, &error);
    noteRecord(written, error);
    return written;
}

void ContestBank::catchUpRecord()
{
    if (record_.path().isEmpty() || store_.isReadOnly())
        return;
    QString error;
    noteRecord(catchUpRecordFile(store_.connection(), record_.path(), nullptr, &error, recordInTenths_), error);
}

void ContestBank::noteRecord(bool written, const QString& error)
{
    if (written) {
        // A first success, from Unknown, stays silent.
        if (recordState_ == RecordState::Failing)
            emit recordWorking();
        recordState_ = RecordState::Working;
        return;
    }
    if (recordState_ != RecordState::Failing)
        emit recordFailing(error);
    recordState_ = RecordState::Failing;
}
