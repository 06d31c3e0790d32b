#pragma once
// A key-capture field: an edit field that shows a key combination and takes
// a new one from the keyboard. Pressing a combination sets it; Backspace or
// Delete alone clears it (no key); Tab, Enter and Esc alone keep their usual
// meaning on the form. A modifier alone, or a key that makes no
// combination (a letter without Ctrl, Alt or Super), changes nothing. The
// text is the combination's (TKeyCombination::Text), read-only to typing.

#include "host/GlobalKey.h"
#include "platform/StdCtrls.h"

class TKeyEdit : public TEdit {
public:
    TKeyEdit(TControl* Parent, std::string Name);
    const TKeyCombination& Key() const { return FKey; }
    // Shows Key; fires nothing.
    void SetKey(const TKeyCombination& Key);

    // Handles a key press (Qt's key and modifiers, and the key's X keysym,
    // 0 when unknown); a change of the key fires OnChange. True when the
    // field took the press.
    bool KeyPressed(int QtKey, unsigned QtModifiers, uint32_t Keysym);

protected:
    void WidgetCreated() override;

private:
    void watchKeys();
    TKeyCombination FKey;
};
