#pragma once

namespace textview {

// Makes assistive technology find every TextView's accessibility interface
// (TextViewAccessible.h); done once, however often it is called.
void InstallAccessibility();

}  // namespace textview
