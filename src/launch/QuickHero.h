#pragma once

#include "kit/QuickLayer.h"

#include <QColor>
#include <QString>

// The version card of the home page: hosts the scene "qrc:/qml/Hero.qml" (headline, loader and
// type badges, status, install progress, memory note, two ghost buttons and the floating mark)
// and writes the texts the page decides into it. Without a scene every setter does nothing.
class QuickHero : public QuickLayer
{
    Q_OBJECT
    Q_DISABLE_COPY(QuickHero)

public:
    explicit QuickHero(QWidget* parent);
    ~QuickHero() override;

    void setHero(const QString& title, const QString& loader, const QColor& loaderColor, const QString& typeBadge,
                 const QColor& typeColor, bool typeBadgeVisible);
    void setStatus(const QString& text);
    // The memory note at the top right; the last one set stays readable for the page.
    void setMemStatus(const QString& text);
    QString memStatus() const { return m_memStatus; }
    // The install line and bar; progress is clamped to 0..1 (not-a-number counts as 0).
    void setInstall(const QString& text, bool visible, double progress);
    void setProgress(double progress);
    void setWatermarkVisible(bool visible);
    // The "运行日志" button; the simple home page leaves the log out.
    void setLogVisible(bool visible);

    // The fraction the bar shows for progress.
    static double clampProgress(double progress);

    // The height the scene's texts need at their sizes (0 without a scene); it
    // grows while an install shows its bar and line.
    int neededHeight() const;

signals:
    void logClicked();
    void memClicked();
    void neededHeightChanged();

private:
    QString m_memStatus;
};
