#include "program/CommandLine.h"

CommandLine::CommandLine(const QStringList& arguments) : m_arguments(arguments) {}

int CommandLine::indexOf(const QString& option) const
{
    return m_arguments.indexOf(option, 1);
}

bool CommandLine::has(const QString& option) const
{
    return indexOf(option) > 0;
}

bool CommandLine::hasValues(const QString& option, int count) const
{
    const int at = indexOf(option);
    return at > 0 && at + count < m_arguments.size();
}

QString CommandLine::value(const QString& option, int index) const
{
    const int at = indexOf(option);
    if (at <= 0)
        return QString();
    return m_arguments.value(at + 1 + index);
}

QString CommandLine::firstDeveloperOption() const
{
    for (int i = 1; i < m_arguments.size(); ++i) {
        if (developerOptions().contains(m_arguments.at(i)))
            return m_arguments.at(i);
    }
    return QString();
}

const QStringList& CommandLine::developerOptions()
{
    static const QStringList options = {
        QStringLiteral("--shot"),          QStringLiteral("--demo"),         QStringLiteral("--tour"),
        QStringLiteral("--tour=quick"),    QStringLiteral("--tour=real"),    QStringLiteral("--tour=launch"),
        QStringLiteral("--lanshot"),       QStringLiteral("--lanhost"),      QStringLiteral("--lanjoin"),
        QStringLiteral("--p2ptest"),       QStringLiteral("--modtest"),      QStringLiteral("--dltest"),
        QStringLiteral("--multidl"),       QStringLiteral("--dlbatch"),      QStringLiteral("--dlshow"),
        QStringLiteral("--repairtest"),    QStringLiteral("--integritytest"), QStringLiteral("--integrityshot"),
        QStringLiteral("--memtest"),       QStringLiteral("--unzip"),        QStringLiteral("--record"),
        QStringLiteral("--dlspeed"),
    };
    return options;
}

int CommandLine::toInt(const QString& value)
{
    bool ok = false;
    const int number = value.toInt(&ok, 10);
    return ok ? number : 0;
}
