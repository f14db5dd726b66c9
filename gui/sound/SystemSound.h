// The sound at zero through Windows' own player (PlaySound), so that the
// Windows build needs no Qt Multimedia. As with the Qt player: a missing or
// undecodable file is reported once, and a machine without a sound device
// plays nothing and says nothing.
#pragma once

#include "core/contest/AnswerTimer.h"

#include <QByteArray>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

class Notices;

class SystemSound : public SoundPlayer {
public:
    // noticeParent: the window the notice box opens over.
    SystemSound(Notices& notices, QWidget* noticeParent);
    // Stops a sound still playing: it plays from this object's memory.
    ~SystemSound() override;

    void prepare(const QString& file) override;
    void play(const QString& file) override;

private:
    // The whole WAV file, read once; nullptr when missing or not a WAV file.
    const QByteArray* soundFor(const QString& file);
    void reportOnce(const QString& file, const QString& text);

    Notices& notices_;
    QPointer<QWidget> noticeParent_;
    QHash<QString, QByteArray> sounds_;
    QSet<QString> reported_;
};
