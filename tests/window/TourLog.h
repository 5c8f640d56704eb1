#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringList>

// The captions a tour logged on standard error ("[tour] <seconds>  <text>"), in order.
struct TourLog
{
    QStringList captions;
    QList<double> seconds;

    explicit TourLog(const QString& text)
    {
        const QRegularExpression line(QStringLiteral("^\\[tour\\] +(\\d+\\.\\d\\d)  (.+)$"),
                                      QRegularExpression::MultilineOption);
        auto it = line.globalMatch(text);
        while (it.hasNext()) {
            const QRegularExpressionMatch match = it.next();
            seconds << match.captured(1).toDouble();
            captions << match.captured(2);
        }
    }

    bool timesRise() const
    {
        for (int i = 1; i < seconds.size(); ++i) {
            if (seconds.at(i) < seconds.at(i - 1))
                return false;
        }
        return true;
    }
};
