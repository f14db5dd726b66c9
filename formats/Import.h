// Bringing questions into a bank: one import session reads a presenter's
// file, writes its questions in one transaction and returns one report of
// it, which the bank tool and the 题库 window each show in their own words.
#pragma once

#include "core/bank/BankContents.h"
#include "core/bank/BankWriter.h"
#include "core/bank/Question.h"
#include "formats/FileFormat.h"
#include "formats/ImportControl.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class DatabaseConnection;

// Writes rows into the open bank in one transaction, creating the question
// table if it is missing. Nothing is written when it fails.
bool importQuestions(DatabaseConnection& connection, const QList<Question>& rows, ImportMode mode, QString* error,
                     const ImportProgress& progress = {});

struct ImportRequest {
    QString sourcePath;
    ReadOptions options;
    QString bankPath;
    QString password;
    ImportMode mode = ImportMode::Refuse;
    // The group list the bank's groups are held against once the questions
    // are in; empty: the groups are not counted.
    QString groupListPath;
};

// Something worth telling about an import that did not stop it. A warning
// is a value of its own rather than a bare line, so that one about a single
// question can say which beside its text.
struct ImportWarning {
    QString text; // one line, as the presenter reads it
};

struct ImportReport {
    bool ok = false;
    // Why nothing was imported: the file, where in it, and what to do.
    QString error;
    int imported = 0;
    QList<ImportWarning> warnings;

    // With a group list asked for, after a successful import: the bank's
    // groups with their counts, or why they could not be counted.
    bool groupsCounted = false;
    QString groupsError;
    QList<GroupTally> groups;
    // The bank's groups the list leaves out: the program cannot draw them.
    QStringList notListed;
    // After a replacing import: the list's groups the new bank has no
    // question for, which the presenter would otherwise choose and find empty.
    QStringList leftEmpty;

    QStringList warningLines() const;
};

// The whole import. The file's records stream into the bank inside one
// transaction, so memory stays flat however long the file; any failure (a
// bad row, a damaged file, a cancel, running out of memory) rolls it back,
// leaving the bank byte for byte as it was. A bank file that did not exist
// before is removed again. A file that cannot be opened or is of no known
// format fails before the bank is touched.
ImportReport importIntoBank(const ImportRequest& request, const ImportControl& control = {});

// The one way an import writes into request.bankPath: the bank (and its
// folder) made when missing, one BankWriter transaction into which write puts
// the rows, the groups compared with request.groupListPath, and a bank file
// that did not exist before removed again when anything failed. tooLarge is
// the message for running out of memory on the way. Sets report->ok,
// report->error and the groups; the caller adds the count and the warnings.
using BankWrite = std::function<bool(DatabaseConnection& connection, BankWriter& writer, QString* error)>;
void writeIntoBank(const ImportRequest& request, const BankWrite& write, const QString& tooLarge, ImportReport* report);

// The same, for a caller that wants no more than the count or the error.
bool importFileIntoBank(const QString& sourcePath, const ReadOptions& options, const QString& bankPath, const QString& password,
                        ImportMode mode, int* imported, QString* error, const ImportControl& control = {});
