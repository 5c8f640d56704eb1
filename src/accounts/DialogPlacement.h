#pragma once

class QWidget;

// Centres dialog on the top-level window of anchor (halves rounded toward zero).
void centreOnWindow(QWidget* dialog, QWidget* anchor);
