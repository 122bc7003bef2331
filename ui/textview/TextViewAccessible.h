#pragma once

class QAccessibleInterface;
class QObject;
class QString;

// Installs, once, the factory that gives every TextView its accessibility
// interface (text, caret, selections, editing).
void InstallTextViewAccessibility();
