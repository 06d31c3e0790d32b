#pragma once
// The component pack's decoration and link controls.

#include "platform/StdCtrls.h"

// A label that wraps its words inside a fixed size.
class TProLabel : public TLabel {
public:
    TProLabel(TControl* Parent, std::string Name);
};

// A link label: blue, underlined, with a one-pixel white shadow to the lower
// right and the hand pointer. A click (press and release over the label)
// turns it to its visited colour and hands its target (URL, or the caption
// when URL is empty) to the desktop with ShellExecute "open". Tab reaches it,
// a dotted rectangle around the text shows its focus, and Space or Enter
// clicks it. A screen reader hears a link named by its caption, which its
// press action clicks.
class TProUrlLabel : public TLabel {
public:
    TProUrlLabel(TControl* Parent, std::string Name);
    const std::string& URL() const { return FURL; }
    void SetURL(const std::string& URL) { FURL = URL; }
    std::string Target() const { return FURL.empty() ? Caption() : FURL; }
    TColor VisitedColor() const { return FVisitedColor; }
    bool Visited() const { return FVisited; }
    // What a click does.
    void Click();
    // A Tab stop, though its widget takes the focus only once shown.
    std::vector<QWidget*> TabStops() const override { return {Widget()}; }

private:
    std::string FURL;
    TColor FVisitedColor = clPurple;
    bool FVisited = false;
};

// A sunken frame, drawn around what it encloses.
class TProBorder : public TControl {
public:
    TProBorder(TControl* Parent, std::string Name);
};

// A plain raised panel (the windows use it as a divider line).
class TProPanel : public TControl {
public:
    TProPanel(TControl* Parent, std::string Name);
};
