#pragma once

#include <QString>

// Keeps the secret values of config.json (tokens, API keys) unreadable to
// anyone but the current user. A protected value is text with a prefix that
// marks its form, so it fits in the same JSON string field as a plain one.
// On Linux it is AES-256-GCM under a random key in a 0600 file of the
// configuration folder; on Windows the per-user data protection of the system.
class SecretStore
{
public:
    // folder: the configuration folder (holds the key file where one is used).
    explicit SecretStore(const QString& folder);

    // Writes the protected form of plain to *stored (empty stays empty).
    // False, with a reason, when the value cannot be protected.
    bool protect(const QString& plain, QString* stored, QString* error = nullptr) const;

    // The plain value of a stored text. Text without a protection prefix is
    // taken as plain (older files); a protected value this user or machine
    // cannot open gives empty text.
    QString unprotect(const QString& stored) const;

    // Whether a stored text is in one of the protected forms.
    static bool isProtected(const QString& stored);

    // Path of the key file on platforms that use one (empty elsewhere).
    QString keyFilePath() const;

private:
    // Platform part: seal plain bytes into the prefixed text and open it again.
    bool seal(const QByteArray& plain, QString* stored, QString* error) const;
    bool open(const QString& stored, QByteArray* plain) const;

    QString m_folder;
};
