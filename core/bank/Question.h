// One question as the table 题库 stores it, with the row it lives in. Line
// breaks inside texts are "\r\n".
#pragma once

#include <QString>
#include <array>

struct Question {
    // The bank row; 0 for a question that is not in a bank (yet).
    qint64 id = 0;
    QString number;
    QString group;
    bool subjective = false;
    QString type;
    QString stem;
    std::array<QString, 4> options;
    QString answer;
    bool drawn = false;
    std::array<bool, 3> presets{};

    friend bool operator==(const Question&, const Question&) = default;
};
