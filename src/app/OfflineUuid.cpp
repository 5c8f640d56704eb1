#include "app/OfflineUuid.h"

#include <QCryptographicHash>

QString offlineUuid(const QString& name)
{
    const QByteArray bytes = QByteArray("OfflinePlayer:") + name.toUtf8();
    QString hex = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
    hex[12] = QLatin1Char('3');
    // Only the variant digits 8, 9, a and b are kept; anything else becomes 'a'
    // (not rebuilt from its low bits), which is what existing worlds were saved under.
    if (!QStringLiteral("89ab").contains(hex.at(16)))
        hex[16] = QLatin1Char('a');
    return hex.mid(0, 8) + QLatin1Char('-') + hex.mid(8, 4) + QLatin1Char('-') + hex.mid(12, 4) + QLatin1Char('-') +
           hex.mid(16, 4) + QLatin1Char('-') + hex.mid(20, 12);
}
