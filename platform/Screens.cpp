/*
 * Reads the sizes of Qt's screens and works out which screen a window belongs to and where it
 * fits. Monitors builds the list, MonitorOf picks an index from it, and KeepInside moves a
 * rectangle into the work area of that screen. Nothing is cached, so a list handed to these
 * functions is as old as the caller's copy. The primary screen comes first, which makes index 0
 * the fallback.
 */
#include "platform/Screens.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <algorithm>

int ScreenWidth()
{
    const QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->geometry().width() : 1024;
}

int ScreenHeight()
{
    const QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->geometry().height() : 768;
}

std::vector<TMonitor> Monitors()
{
    const auto rect = [](const QRect& r) { return TRect{r.x(), r.y(), r.width(), r.height()}; };
    std::vector<TMonitor> list;
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (primary)
        list.push_back({rect(primary->geometry()), rect(primary->availableGeometry())});
    for (const QScreen* s : QGuiApplication::screens())
        if (s != primary)
            list.push_back({rect(s->geometry()), rect(s->availableGeometry())});
    if (list.empty())
        list.push_back({{0, 0, 1024, 768}, {0, 0, 1024, 768}});
    return list;
}

namespace {

// Pixels of A that B covers (0 when they do not meet).
long long Overlap(const TRect& A, const TRect& B)
{
    // Zero or negative when the two lie apart. A from 900, 400 wide, and B from 0, 1024 wide,
    // share 1024 - 900 = 124 pixels. The wide type keeps the product of both sides from
    // overflowing.
    const long long w = std::min(A.Left + A.Width, B.Left + B.Width) - std::max(A.Left, B.Left);
    const long long h = std::min(A.Top + A.Height, B.Top + B.Height) - std::max(A.Top, B.Top);
    return w > 0 && h > 0 ? w * h : 0;
}

// Squared distance from the centre of A to the nearest point of B.
long long Distance(const TRect& A, const TRect& B)
{
    const long long cx = A.Left + A.Width / 2;
    const long long cy = A.Top + A.Height / 2;
    // Measured to B's last pixel, not its edge: with B from 0, 1024 wide, a centre at 1024 is 1
    // away and one at 1023 is 0.
    const long long dx = cx < B.Left ? B.Left - cx : cx >= B.Left + B.Width ? cx - (B.Left + B.Width - 1) : 0;
    const long long dy = cy < B.Top ? B.Top - cy : cy >= B.Top + B.Height ? cy - (B.Top + B.Height - 1) : 0;
    return dx * dx + dy * dy;
}

} // namespace

int MonitorOf(const TRect& Rect, const std::vector<TMonitor>& Screens)
{
    int best = 0;
    long long bestOverlap = 0;
    for (size_t i = 0; i < Screens.size(); ++i) {
        const long long o = Overlap(Rect, Screens[i].BoundsRect);
        // Strictly greater, so the earlier screen wins a tie.
        if (o > bestOverlap) {
            bestOverlap = o;
            best = static_cast<int>(i);
        }
    }
    if (bestOverlap > 0 || Screens.empty())
        return best;
    // Reached when the rectangle touches none of the screens and the list is not empty.
    long long nearest = Distance(Rect, Screens[0].BoundsRect);
    for (size_t i = 1; i < Screens.size(); ++i)
        if (const long long d = Distance(Rect, Screens[i].BoundsRect); d < nearest) {
            nearest = d;
            best = static_cast<int>(i);
        }
    return best;
}

TPoint KeepInside(const TRect& Rect, const std::vector<TMonitor>& Screens)
{
    if (Screens.empty())
        return {Rect.Left, Rect.Top};
    return KeepInside(Rect, Screens[static_cast<size_t>(MonitorOf(Rect, Screens))].WorkareaRect);
}

TPoint KeepInside(const TRect& Rect, const TRect& a)
{
    // Right and bottom edges first, so that a window bigger than the area
    // ends with its top left corner inside.
    const auto fit = [](int At, int Size, int AreaAt, int AreaSize) {
        // In an area from 0, 1000 wide, a window of 300 at 900 goes to 700. One of 1200 would go
        // to -200, and the outer max brings it back to 0.
        return std::max(AreaAt, std::min(At, AreaAt + AreaSize - Size));
    };
    return {fit(Rect.Left, Rect.Width, a.Left, a.Width), fit(Rect.Top, Rect.Height, a.Top, a.Height)};
}
