// The sound at zero as the program holds it: the sound module is loaded the
// first time a countdown is armed. Without the module the countdown goes on
// in silence, and the presenter is told once which file is missing.
#pragma once

#include "core/contest/AnswerTimer.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

class Notices;

class DeferredSound : public SoundPlayer {
public:
    // noticeParent: the window the notice box opens over. moduleFile: the
    // sound module's file name, looked for where modules are.
    DeferredSound(Notices& notices, QWidget* noticeParent, QString moduleFile = defaultModuleFile());
    ~DeferredSound() override;

    void prepare(const QString& file) override;
    void play(const QString& file) override;

    static QString defaultModuleFile();
    // True once the module is loaded and its player made.
    bool isLoaded() const { return sound_ != nullptr; }

private:
    SoundPlayer* sound();

    Notices& notices_;
    QPointer<QWidget> noticeParent_;
    QString moduleFile_;
    std::unique_ptr<SoundPlayer> sound_;
    bool tried_ = false;
};
