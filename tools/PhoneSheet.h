// The page of phone links to print and hand out: each team's name, its link
// and the link as a QR code, six teams to an A4 page, as a PDF the tool
// writes itself (the bank tool has no drawing library). The names are set in
// the reader's own Chinese font (the PDF's standard STSong-Light), so that
// no font file needs to go into the page.
#pragma once

#include <QList>
#include <QString>

#include <utility>

// teams: (team name, link) in order. False with *error naming the file.
bool writePhoneSheet(const QString& path, const QString& title, const QList<std::pair<QString, QString>>& teams, QString* error);
