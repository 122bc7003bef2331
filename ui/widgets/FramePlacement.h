#pragma once

class QWidget;

// Fits a top-level window to its screen's free area and centres it there,
// frame included once the window manager has framed it. Call before the first
// show; under Wayland, where the compositor places windows, it only fits.
void CentreOnScreen(QWidget* window);
