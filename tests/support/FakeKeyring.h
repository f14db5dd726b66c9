// A keyring held in memory, for tests: no Secret Service runs headless.
#pragma once

#include "gui/bank/Keyring.h"

#include <QHash>
#include <QStringList>

// Tests steer it through the public fields: with available false, read gives nothing and write
// refuses with whyNot. passwords and reads can be inspected afterwards.
class FakeKeyring : public Keyring {
public:
    bool isAvailable(QString* why) override
    {
        if (!available)
            *why = whyNot;
        return available;
    }
    std::optional<QString> read(const QString& key) override
    {
        // Logged before the availability test, so lookups that find nothing are recorded too.
        reads << key;
        if (!available || !passwords.contains(key))
            return std::nullopt;
        return passwords.value(key);
    }
    bool write(const QString& key, const QString& password, QString* error) override
    {
        if (!available) {
            *error = whyNot;
            return false;
        }
        // A second write for the same key replaces the first password.
        passwords.insert(key, password);
        return true;
    }
    bool remove(const QString& key) override { return passwords.remove(key) > 0; }

    bool available = true;
    QString whyNot = QStringLiteral("没有密码钥匙环。");
    QHash<QString, QString> passwords;
    QStringList reads;
};
