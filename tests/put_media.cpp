// Gives one question of a bank a picture, sound or video, for the screenshot
// scripts until the bank tool imports media:
//   put_media BANK GROUP NUMBER 题干|答案 FILE
// The bank is opened with the program's password setting.
#include "core/bank/Database.h"
#include "core/media/MediaStore.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    MediaRole role = MediaRole::Stem;
    if (arguments.size() != 6 || !mediaRoleFromName(arguments[4], &role)) {
        std::fprintf(stderr, "用法：put_media 题库 组别 题号 题干|答案 文件\n");
        return 2;
    }
    const auto fail = [](const QString& message) {
        std::fprintf(stderr, "%s\n", qPrintable(message));
        return 1;
    };
    QFile file(arguments[5]);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("打不开文件 %1（%2）。").arg(arguments[5], file.errorString()));
    DatabaseConnection bank;
    QString error;
    if (!bank.open(arguments[1], bankPassword(), &error))
        return fail(error);
    StatementHandle find = bank.prepare("SELECT rowid FROM \"题库\" WHERE \"组别\" = ? AND \"题号\" = ?", &error);
    if (!find)
        return fail(error);
    const QByteArray group = arguments[2].toUtf8(), number = arguments[3].toUtf8();
    sqlite3_bind_text(find.get(), 1, group.constData(), int(group.size()), SQLITE_STATIC);
    sqlite3_bind_text(find.get(), 2, number.constData(), int(number.size()), SQLITE_STATIC);
    if (sqlite3_step(find.get()) != SQLITE_ROW)
        return fail(QStringLiteral("题库 %1 里没有 %2 第 %3 题。").arg(arguments[1], arguments[2], arguments[3]));
    const qint64 question = sqlite3_column_int64(find.get(), 0);
    find.reset();
    if (!createMediaTables(bank, &error)
        || !putQuestionMedia(bank, question, role, {file.readAll(), QFileInfo(arguments[5]).fileName()}, nullptr, &error))
        return fail(error);
    return 0;
}
