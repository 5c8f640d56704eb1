#pragma once

#include <QList>
#include <QWidget>

// The small curve of recent download speeds on the download page's summary card.
class SpeedGraph : public QWidget
{
    Q_OBJECT

public:
    // The most samples kept: 45 s at one sample every 500 ms.
    static constexpr int maxSamples = 90;

    explicit SpeedGraph(QWidget* parent = nullptr);

    // Appends one speed in bytes per second, dropping the oldest beyond maxSamples, and repaints.
    void addSample(qint64 bytesPerSecond);
    const QList<qint64>& samples() const { return m_samples; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<qint64> m_samples; // oldest first
};
