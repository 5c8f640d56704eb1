#pragma once

#include <QApplication>
#include <QEvent>
#include <QWidget>

// Delivers a parameterless event (Enter, Leave, Hide …) through the
// application, so that application-wide event filters see it as well.
inline void sendPlainEvent(QWidget* widget, QEvent::Type type)
{
    QEvent event(type);
    QApplication::sendEvent(widget, &event);
}
