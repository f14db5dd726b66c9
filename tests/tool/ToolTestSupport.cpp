#include "ToolTestSupport.h"

#include "bank/Database.h"
#include "bank/Export.h"

#include <QFile>
#include <QTest>

QString fixturePath(const QString& relative)
{
    return QStringLiteral(QUIZDRAW_FIXTURES "/") + relative;
}

QString sourcePath(const QString& relative)
{
    return QStringLiteral(QUIZDRAW_SOURCE_DIR "/") + relative;
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

QList<QuestionRow> bankRows(const QString& path, const QString& password, bool* ok)
{
    DatabaseConnection connection;
    QString error;
    QList<QuestionRow> rows;
    *ok = connection.open(path, password, &error) && readAllQuestions(connection, &rows, &error);
    if (!*ok)
        qWarning("%s", qPrintable(error));
    return rows;
}

QMap<QString, int> countByGroup(const QList<QuestionRow>& rows)
{
    QMap<QString, int> counts;
    for (const QuestionRow& row : rows)
        ++counts[row.group];
    return counts;
}

const QuestionRow* findNumber(const QList<QuestionRow>& rows, const QString& number)
{
    for (const QuestionRow& row : rows)
        if (row.number == number)
            return &row;
    return nullptr;
}

bool makeBank(const QString& path, const QString& password, const QList<QuestionRow>& rows)
{
    DatabaseConnection connection;
    QString error;
    const bool ok = connection.open(path, password, &error, DatabaseConnection::OpenMode::CreateIfMissing)
        && importQuestions(connection, rows, ImportMode::Replace, &error);
    if (!ok)
        qWarning("%s", qPrintable(error));
    return ok;
}

QuestionRow sampleRow(const QString& number, const QString& group)
{
    QuestionRow row;
    row.number = number;
    row.group = group;
    row.stem = QStringLiteral("题干") + number;
    row.answer = QStringLiteral("A");
    return row;
}
