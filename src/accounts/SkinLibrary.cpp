#include "accounts/SkinLibrary.h"

#include "accounts/SkinImage.h"
#include "app/Config.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

QString skinsDir()
{
    const QString dir = QFileInfo(configPath()).absolutePath() + QStringLiteral("/skins");
    QDir().mkpath(dir);
    return dir;
}

namespace skin {

const QList<Preset>& presets()
{
    static const QList<Preset> table = {
        {QStringLiteral("steve"), QStringLiteral("Steve 史蒂夫")}, {QStringLiteral("alex"), QStringLiteral("Alex 艾利克斯")},
        {QStringLiteral("ari"), QStringLiteral("Ari 阿里")},       {QStringLiteral("efe"), QStringLiteral("Efe 艾菲")},
        {QStringLiteral("kai"), QStringLiteral("Kai 凯")},         {QStringLiteral("makena"), QStringLiteral("Makena 玛肯娜")},
        {QStringLiteral("noor"), QStringLiteral("Noor 努尔")},     {QStringLiteral("sunny"), QStringLiteral("Sunny 桑妮")},
        {QStringLiteral("zuri"), QStringLiteral("Zuri 祖莉")},
    };
    return table;
}

QString presetMarkerName()
{
    return QStringLiteral(".presets-v3");
}

void installPresets(const QString& dir, PresetSource& source)
{
    const QString marker = dir + QLatin1Char('/') + presetMarkerName();
    const bool installed = QFileInfo::exists(marker);
    source.load();
    for (const Preset& preset : presets()) {
        const QString file = dir + QLatin1Char('/') + preset.baseName + QStringLiteral(".png");
        if (installed && QFileInfo::exists(file))
            continue;
        QImage image = source.skinImage(QStringLiteral("wide"), preset.key);
        if (image.isNull())
            image = source.skinImage(QStringLiteral("slim"), preset.key);
        if (!image.isNull())
            writeSkin(image, file);
    }
    if (!installed) {
        QSaveFile out(marker);
        if (out.open(QIODevice::WriteOnly)) {
            out.write("3");
            out.commit();
        }
    }
}

QList<Entry> listSkins(const QString& dir)
{
    QList<Entry> entries;
    const QFileInfoList files =
        QDir(dir).entryInfoList({QStringLiteral("*.png")}, QDir::Files | QDir::NoDotAndDotDot, QDir::Time);
    for (const QFileInfo& info : files) {
        const QImage image = readSkin(info.absoluteFilePath());
        if (image.isNull())
            continue;
        entries.append({info.absoluteFilePath(), info.completeBaseName(), face(image, 40)});
    }
    return entries;
}

bool writeSkin(const QImage& image, const QString& path)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        return false;
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
        return false;
    return out.commit();
}

QString generatedName(const QDateTime& when)
{
    return QStringLiteral("skin_") + when.toString(QStringLiteral("MMdd_hhmmss"));
}

bool isPlainName(const QString& name)
{
    static const QString forbidden = QStringLiteral("/\\:*?\"<>|");
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')) || name.trimmed() != name)
        return false;
    for (const QChar c : name) {
        if (forbidden.contains(c) || c.unicode() < 0x20)
            return false;
    }
    return true;
}

} // namespace skin
