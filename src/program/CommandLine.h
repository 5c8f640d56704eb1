#pragma once

#include <QString>
#include <QStringList>

// The program's argument list as the start-up reads it: an option is present
// when some item equals it exactly (case-sensitive), and its values are the
// items right after its first occurrence. The program path (first item) is
// never taken for an option.
class CommandLine
{
public:
    explicit CommandLine(const QStringList& arguments);

    bool has(const QString& option) const;
    // True when option is present and followed by at least count items.
    bool hasValues(const QString& option, int count) const;
    // The index-th item after option (0: the first); empty when there is none.
    QString value(const QString& option, int index = 0) const;

    // The first item that is a developer option; empty when there is none.
    QString firstDeveloperOption() const;

    // The options that only the developer's diagnostic and window modes use;
    // they run only in debug mode.
    static const QStringList& developerOptions();

    // A decimal integer value; anything else reads as 0.
    static int toInt(const QString& value);

private:
    int indexOf(const QString& option) const;

    QStringList m_arguments;
};
