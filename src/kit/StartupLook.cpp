#include "kit/StartupLook.h"

#include "app/Config.h"
#include "kit/ButtonStateFader.h"
#include "kit/ComboWheelGuard.h"
#include "kit/Motion.h"
#include "kit/Theme.h"

#include <QApplication>

#include <cstdio>

void applyApplicationFont()
{
    QFont font(theme::uiFamily(), 13, QFont::Normal, false);
    font.setHintingPreference(QFont::PreferVerticalHinting);
    QApplication::setFont(font);
}

QString migratedAccent(const QString& accentColor)
{
    const QString upper = accentColor.toUpper();
    if (upper == QLatin1String("#4C9A24") || upper == QLatin1String("#2E7D3B") || upper == QLatin1String("#1D5BD6"))
        return QStringLiteral("#1D5BD6");
    return accentColor;
}

void applyStartupTheme(Config& config)
{
    config.accentColor = migratedAccent(config.accentColor);
    theme::accentRef() = QColor(config.accentColor);
    if (qEnvironmentVariableIsSet("DOSK_SHOW_DEBUG")) {
        std::fprintf(stderr, "[theme] accent=%s bg=%s\n", qPrintable(config.accentColor),
                     qPrintable(QColor(theme::palette::bg).name()));
    }
    theme::apply();

    installButtonStateFader();
    Motion::installFocusRings();
    Motion::installRowFades();
    Motion::installScrollFades();
    qApp->installEventFilter(new ComboWheelGuard(qApp));
}
