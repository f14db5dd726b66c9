// Which file a bank is: a presenter may copy or move another bank over the
// one a running program has open, and the program must notice before it
// draws from it or writes to it.
#pragma once

#include <QByteArray>
#include <QString>

class QuestionStore;

class BankIdentity {
public:
    // The file now at path: its device and inode, and its first 16 bytes,
    // which for an encrypted bank are the salt its key is made from, so a
    // copy of another bank over the same inode differs too. Empty when the
    // file cannot be read.
    static BankIdentity of(const QString& path);

    bool isEmpty() const { return header_.isEmpty() && inode_ == 0; }
    friend bool operator==(const BankIdentity&, const BankIdentity&) = default;

private:
    quint64 device_ = 0;
    quint64 inode_ = 0;
    QByteArray header_;
};

// Whether the bank store has open is still the file at its path. When
// another file has taken its place, the old connection is closed without
// writing anything (no transaction is ever open between two draws), the new
// file is opened with the same password, and true is returned with *notice
// saying so, or why the new file could not be opened. False when nothing
// changed or no bank is open.
bool followReplacedBank(QuestionStore& store, QString* notice);
