#include "program/ComboCheck.h"

#include "program/ModeFiles.h"
#include "window/MainWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

namespace {

const char* yesNo(bool on)
{
    return on ? "是" : "否";
}

QString className(const QObject* object)
{
    return object ? QString::fromLatin1(object->metaObject()->className()) : QStringLiteral("null");
}

// A left click at a global point, delivered to the widget under it as the
// pointer would deliver it (the combo panel judges clicks by their global point).
QString clickAt(const QPoint& global)
{
    QWidget* hit = QApplication::widgetAt(global);
    if (hit) {
        const QPointF local = hit->mapFromGlobal(global);
        const QPointF inWindow = hit->window()->mapFromGlobal(global);
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
            QMouseEvent event(type, local, inWindow, global, Qt::LeftButton, held, Qt::NoModifier);
            QApplication::sendEvent(hit, &event);
        }
    }
    return className(hit);
}

QWidget* comboPanel()
{
    for (QWidget* widget : QApplication::allWidgets()) {
        if (widget->objectName() == QLatin1String("vokComboPanel"))
            return widget;
    }
    return nullptr;
}

} // namespace

ComboCheck::ComboCheck(MainWindow& window, const Timings& timings, QObject* parent)
    : QObject(parent), m_window(window), m_timings(timings)
{
}

void ComboCheck::start()
{
    m_logPath = modefiles::file(QDir::tempPath() + QStringLiteral("/combo_test.log"));
    if (!m_logPath.isEmpty())
        QFile::remove(m_logPath);
    QTimer::singleShot(m_timings.settings, this, &ComboCheck::showSettings);
    QTimer::singleShot(m_timings.pick, this, &ComboCheck::clickFullestCombo);
}

void ComboCheck::log(const QString& line)
{
    qInfo("%s", qPrintable(line));
    m_lines << line;
    modefiles::saveBytes(m_logPath, (m_lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
}

void ComboCheck::showSettings()
{
    log(QStringLiteral("切到设置页"));
    m_window.switchPage(MainWindow::MoreIndex);
    QTimer::singleShot(m_timings.scroll, this, [this] {
        for (QScrollArea* area : m_window.findChildren<QScrollArea*>())
            area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    });
}

void ComboCheck::clickFullestCombo()
{
    const QList<QComboBox*> combos = m_window.findChildren<QComboBox*>();
    QComboBox* pick = nullptr;
    for (QComboBox* combo : combos) {
        const bool usable = combo->isVisible() && combo->isEnabled() && combo->count() >= 2 &&
                            m_window.frameGeometry().contains(combo->mapToGlobal(combo->rect().center()));
        if (usable && (!pick || combo->count() > pick->count()))
            pick = combo;
    }
    log(QStringLiteral("combo 总数=%1 可用的=%2").arg(combos.size()).arg(pick ? className(pick) : QStringLiteral("无")));
    if (!pick) {
        log(QStringLiteral("FAIL 没找到可见下拉"));
        emit finished();
        return;
    }
    const QRect geo = pick->geometry();
    log(QStringLiteral("选中 %1 count=%2 geo=%3,%4 %5x%6 enabled=%7 parent=%8")
            .arg(className(pick))
            .arg(pick->count())
            .arg(geo.x())
            .arg(geo.y())
            .arg(geo.width())
            .arg(geo.height())
            .arg(pick->isEnabled() ? 1 : 0)
            .arg(className(pick->parentWidget())));
    const QPoint global = pick->mapToGlobal(pick->rect().center());
    const QString hit = className(QApplication::widgetAt(global));
    log(QStringLiteral("点击全局坐标 %1,%2 命中=%3").arg(global.x()).arg(global.y()).arg(hit));
    clickAt(global);
    QTimer::singleShot(m_timings.panel, this, &ComboCheck::checkPanelOpen);
}

void ComboCheck::checkPanelOpen()
{
    QWidget* panel = comboPanel();
    const QRect geo = panel ? panel->geometry() : QRect();
    log(QStringLiteral("面板=%1 可见=%2 geo=%3,%4 %5x%6")
            .arg(panel ? QStringLiteral("有") : QStringLiteral("无"))
            .arg(QString::fromUtf8(yesNo(panel && panel->isVisible())))
            .arg(geo.x())
            .arg(geo.y())
            .arg(geo.width())
            .arg(geo.height()));
    if (!panel || !panel->isVisible()) {
        log(QStringLiteral("FAIL 面板没有展开"));
        emit finished();
        return;
    }
    const QString shot = modefiles::file(QDir::tempPath() + QStringLiteral("/combo_win.png"));
    if (QScreen* screen = QGuiApplication::primaryScreen())
        modefiles::savePng(screen->grabWindow(0), shot);
    log(QStringLiteral("截图 ") + shot);
    clickAt(m_window.mapToGlobal(QPoint(60, 12)));
    QTimer::singleShot(m_timings.outside, this, [this] { checkPanelClosed(true); });
}

void ComboCheck::checkPanelClosed(bool visibleBefore)
{
    QWidget* panel = comboPanel();
    const bool visibleNow = panel && panel->isVisible();
    log(QStringLiteral("点外部后可见=%1 -> %2")
            .arg(QString::fromUtf8(yesNo(visibleBefore)), QString::fromUtf8(yesNo(visibleNow))));
    log(visibleNow ? QStringLiteral("FAIL 没关掉") : QStringLiteral("OK 已收起"));
    emit finished();
}
