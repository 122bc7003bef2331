#pragma once

class QAccessibleInterface;
class QObject;
class QString;

// Installs, once, the factory that gives every TextView its accessibility
// interface (text, caret, selections, editing).
void InstallTextViewAccessibility();

// The factory itself: an interface for a TextView asked for by its class name
// "TextView", nothing for anything else.
QAccessibleInterface* TextViewAccessibleFactory(const QString& className, QObject* object);
