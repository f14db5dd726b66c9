// The fields of the question last read from the table 题库.
#pragma once

#include <QString>

struct CurrentQuestion {
    QString 题号;
    QString 组别;
    bool 是否主观题 = false;
    QString 题型;
    QString 题干;
    QString 选项一;
    QString 选项二;
    QString 选项三;
    QString 选项四;
    QString 答案;
    bool 是否抽过 = false;
    bool 是否作弊一 = false;
    bool 是否作弊二 = false;
    bool 是否作弊三 = false;
};
