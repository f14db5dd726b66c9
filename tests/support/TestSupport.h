// What the tests share: temporary banks and program directories, and a
// catcher for the program's message boxes so that no test blocks on one.
#pragma once

#include "core/Database.h"

#include <QHash>
#include <QObject>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>

class QTimer;

// One question; columns left out take the table's defaults ('' and 0).
using QuestionValues = QHash<QString, QVariant>;

// Creates an encrypted bank at path with the program's password setting and
// the given questions. Fails the calling test through the returned bool.
bool createBank(const QString& path, const QList<QuestionValues>& questions, QString* error);
// Reads one column of every question, in rowid order.
QVariantList columnValues(const QString& bankPath, const QString& column);

// A program directory (with data/ and image/) and a current directory whose
// data/ holds the bank; points the program at it while alive.
class TestDirectories {
public:
    TestDirectories();
    ~TestDirectories();
    QString programDir() const { return programDir_.path(); }
    QString bankPath() const;
    void writeProgramFile(const QString& relativePath, const QByteArray& bytes) const;
    QByteArray readProgramFile(const QString& relativePath) const;

private:
    QTemporaryDir programDir_;
    QString previousCurrentDir_;
};

// Answers every message box that opens while it lives, recording its title
// and text. Message boxes opened from a modal loop are answered too.
class NoticeCatcher : public QObject {
    Q_OBJECT
public:
    NoticeCatcher();
    ~NoticeCatcher() override;
    QStringList texts;
    QStringList titles;

private:
    void poll();
    QTimer* timer_;
};
