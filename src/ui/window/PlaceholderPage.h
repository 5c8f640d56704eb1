#pragma once

#include <QWidget>

// A page whose subsystem is not in this build: one calm line in the middle saying so,
// instead of a page that pretends to work.
class PlaceholderPage : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(PlaceholderPage)

public:
    PlaceholderPage(const QString& text, QWidget* parent);
};
