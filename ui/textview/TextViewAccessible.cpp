#include "TextViewAccessible.h"

void InstallTextViewAccessibility() {}
