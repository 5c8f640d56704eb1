/*
 * Moves a dialog to the middle of its anchor's window in screen coordinates; without an anchor it
 * stays put.
 */
#include "accounts/DialogPlacement.h"

#include <QWidget>

void centreOnWindow(QWidget* dialog, QWidget* anchor)
{
    if (!anchor)
        return;
    QWidget* window = anchor->window();
    const QPoint origin = window->mapToGlobal(QPoint(0, 0));
    dialog->move(origin.x() + (window->width() - dialog->width()) / 2,
                 origin.y() + (window->height() - dialog->height()) / 2);
}
