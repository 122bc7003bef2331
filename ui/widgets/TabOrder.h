#pragma once

class QButtonGroup;

// Of an exclusive group, Tab stops at one button: the toolkit moves that stop
// to whichever button takes the focus, and before any has had it every button
// is a stop, so a checked button later in the tab order was passed over. From
// this call on, while the focus is outside the group, its stop is the checked
// button; inside it the toolkit's rule holds, so Tab leaves from any button.
void KeepCheckedButtonTheTabStop(QButtonGroup* group);
