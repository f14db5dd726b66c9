// The sound at zero, played through the sound device. A file that is missing
// or cannot be decoded is reported once; a machine without a working sound
// device plays nothing and says nothing, and the countdown goes on.
#pragma once

#include "core/contest/AnswerTimer.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

class Notices;
class QSoundEffect;

class EffectSound : public SoundPlayer {
public:
    // noticeParent: the window the notice box opens over.
    EffectSound(Notices& notices, QWidget* noticeParent);
    ~EffectSound() override;

    // file: a sound file, empty for the sound at zero built into the program,
    // or another built-in sound by its resource path (":/sound/…").
    void prepare(const QString& file) override;
    void play(const QString& file) override;

    // The program's own sound, built into the program.
    static QString builtinSource();
    // The player made for file so far; nullptr before or when it is missing.
    const QSoundEffect* effect(const QString& file) const { return effects_.value(file); }

private:
    QSoundEffect* effectFor(const QString& file);
    void reportOnce(const QString& file, const QString& text);

    Notices& notices_;
    QPointer<QWidget> noticeParent_;
    QHash<QString, QSoundEffect*> effects_;
    QSet<QString> reported_;
};
