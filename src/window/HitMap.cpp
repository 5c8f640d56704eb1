#include "window/HitMap.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QList>
#include <QStringList>
#include <QWidget>

namespace {

// "x,y" with exactly two parts once empty ones are dropped; false otherwise.
bool parseProbe(const QByteArray& probe, QPoint* point)
{
    const QList<QByteArray> parts = probe.split(',');
    QList<QByteArray> kept;
    for (const QByteArray& part : parts) {
        if (!part.isEmpty())
            kept.append(part);
    }
    if (kept.size() != 2)
        return false;
    bool okX = false;
    bool okY = false;
    const int x = kept.at(0).toInt(&okX);
    const int y = kept.at(1).toInt(&okY);
    if (!okX || !okY)
        return false;
    *point = QPoint(x, y);
    return true;
}

QString shownText(const QWidget* widget)
{
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
        const QString text = button->text();
        return text.isEmpty() ? button->property("navText").toString() : text;
    }
    if (const auto* label = qobject_cast<const QLabel*>(widget))
        return label->text();
    return QString();
}

// One line of the map; texts go in as they are (a "%" in a label stays a "%").
QByteArray fields(const QStringList& values)
{
    return (values.join(QLatin1Char('|')) + QLatin1Char('\n')).toUtf8();
}

QList<QWidget*> mappedWidgets(QWidget* window)
{
    QList<QWidget*> widgets = window->findChildren<QWidget*>();
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top == window || window->isAncestorOf(top))
            continue;
        widgets.append(top);
        widgets.append(top->findChildren<QWidget*>());
    }
    return widgets;
}

} // namespace

namespace hitmap {

QByteArray text(QWidget* window, const QByteArray& probe)
{
    QByteArray out;
    QPoint point;
    if (parseProbe(probe, &point)) {
        if (const QWidget* hit = QApplication::widgetAt(point)) {
            out += fields({QStringLiteral("PROBE"), QLatin1String(hit->metaObject()->className()), hit->objectName(),
                           QString::number(hit->isEnabled() ? 1 : 0), QString::number(hit->isVisible() ? 1 : 0)});
        }
    }
    for (const QWidget* widget : mappedWidgets(window)) {
        if (!widget->isVisible() || widget->width() <= 0 || widget->height() <= 0)
            continue;
        const bool button = qobject_cast<const QAbstractButton*>(widget) != nullptr;
        const QString shown = shownText(widget).section(QLatin1Char('\n'), 0, 0);
        if (!button && shown.isEmpty() && widget->objectName().isEmpty())
            continue;
        const QPoint topLeft = widget->mapToGlobal(QPoint(0, 0));
        out += fields({QLatin1String(widget->metaObject()->className()), widget->objectName(), shown,
                       QString::number(topLeft.x()), QString::number(topLeft.y()), QString::number(widget->width()),
                       QString::number(widget->height())});
    }
    return out;
}

} // namespace hitmap
