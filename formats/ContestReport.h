// The printable report of a contest's results, as a PDF from Qt's own PDF
// writer: the contest's title and date, the final ranking, each team's
// points in each round (or run of one group), the chart of the totals, and
// room for the judges' signatures. It draws with Qt Gui alone, so the
// program and the bank tool both write it; it needs a QGuiApplication.
#pragma once

#include "core/contest/ContestResults.h"

#include <QDate>
#include <QString>

struct ContestReport {
    QString title; // empty: 知识竞赛
    QDate date;
    ContestResults results;
    // Lines for the judges to sign on; at least three.
    int judges = 3;
};

// Writes report to path (replacing it only once the whole file is written).
// False with *error naming the file and what to do.
bool writeContestReport(const ContestReport& report, const QString& path, QString* error);
