#pragma once
// The desktop's screens: the size of the one the forms are placed on, every
// screen with its work area, and where a window goes to lie whole inside
// the screen it is on. Read from Qt's screens each time they are asked for;
// the application tells of changes (TApplication::OnScreensChanged).

#include <vector>

struct TPoint {
    int X = 0;
    int Y = 0;
};

// A rectangle on the desktop: its top left corner and its size.
struct TRect {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
};

// A screen of the desktop: the whole of it, and its work area (less the
// panels and docks).
struct TMonitor {
    TRect BoundsRect;
    TRect WorkareaRect;
};

// The screen the forms are placed on (the primary one; 1024 x 768 when
// there is none).
int ScreenWidth();
int ScreenHeight();

// The desktop's screens, the primary one first (one 1024 x 768 screen when
// there is none).
std::vector<TMonitor> Monitors();
// The screen a window at Rect is on: the one it overlaps most, else the
// nearest one; 0 (the primary) when there is none to choose.
int MonitorOf(const TRect& Rect, const std::vector<TMonitor>& Screens);
// Where a window at Rect goes to lie whole inside the work area of its
// screen: its own place where it fits, otherwise moved just enough; a
// window bigger than the area keeps its top left corner (title bar) in it.
TPoint KeepInside(const TRect& Rect, const std::vector<TMonitor>& Screens);
// The same within one area.
TPoint KeepInside(const TRect& Rect, const TRect& Area);
