// Passwords remembered in the system's own keyring (Secret Service on Linux,
// the credential store on Windows), one per bank file, keyed by the file's
// absolute path. Never in a plain file: without a keyring nothing is kept.
#pragma once

#include <QString>
#include <optional>

class Keyring {
public:
    virtual ~Keyring() = default;
    // Whether a keyring can take a password now; false with *why saying
    // what is missing, in a sentence a presenter can act on.
    virtual bool isAvailable(QString* why) = 0;
    // The password remembered for key, or nothing (none, or no keyring).
    virtual std::optional<QString> read(const QString& key) = 0;
    virtual bool write(const QString& key, const QString& password, QString* error) = 0;
    virtual bool remove(const QString& key) = 0;
};

// The keyring through QtKeychain. Each call waits for its answer in a local
// event loop, which the password dialogs can afford: they are modal anyway.
class SystemKeyring : public Keyring {
public:
    bool isAvailable(QString* why) override;
    std::optional<QString> read(const QString& key) override;
    bool write(const QString& key, const QString& password, QString* error) override;
    bool remove(const QString& key) override;
};

// The key a bank's password is remembered under.
QString bankKeyringKey(const QString& bankPath);
