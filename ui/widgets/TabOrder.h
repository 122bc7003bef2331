#pragma once

class QButtonGroup;

// Tab enters an exclusive group at its checked button, where the toolkit would
// take its first one before any has had the focus; Tab still leaves from any.
void KeepCheckedButtonTheTabStop(QButtonGroup* group);
