#pragma once

#include <QAccessible>
#include <functional>

// What a screen reader sees of a PageControl: its row of tabs as a page tab list whose children
// are the page tabs, named by their captions, the current one selected (and focused while the row
// has the focus), each with the actions that select it; after them the row's two scroll buttons.
// The interfaces come from an accessibility factory that PageControl installs with its first
// instance; the control itself announces a change of tab and a new caption.
void InstallPageControlAccessibility();

// Sends event to the screen reader, when one listens; a listener set here takes it instead (tests:
// Qt hands events on only to a platform with accessibility, which the offscreen one lacks).
void AnnounceToScreenReader(QAccessibleEvent& event);
using ScreenReaderListener = std::function<void(QAccessibleEvent& event)>;
void SetScreenReaderListener(ScreenReaderListener listener);
