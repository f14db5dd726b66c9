// The large banks the import and export benchmarks work on.
#pragma once

#include "core/bank/Question.h"

#include <QList>
#include <QStringList>

// Contest-like rows: three groups, four options, some flags and line breaks.
inline QList<Question> generatedRows(int questions)
{
    const QStringList groups = {QStringLiteral("必答题"), QStringLiteral("抢答题"), QStringLiteral("风险题")};
    QList<Question> rows;
    rows.reserve(questions);
    for (int i = 0; i < questions; ++i) {
        Question row;
        row.number = QString::number(i + 1);
        row.group = groups[i % 3];
        row.type = QStringLiteral("单选题");
        row.stem = QStringLiteral("第%1题：下列关于安全生产责任制的说法中，哪一项是正确的？").arg(i + 1);
        if (i % 10 == 0)
            row.stem += QStringLiteral("\r\n（请说明理由，含“引号”, 和逗号）");
        row.options = {QStringLiteral("生产经营单位的主要负责人对本单位安全生产工作全面负责"),
                       QStringLiteral("安全生产只是安全管理部门的事"), QStringLiteral("员工无需参加安全培训"),
                       QStringLiteral("以上都不对")};
        row.answer = QStringLiteral("A");
        row.drawn = i % 7 == 0;
        row.presets[i % 3] = i % 1000 == 0;
        rows.append(std::move(row));
    }
    return rows;
}
