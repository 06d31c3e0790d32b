#pragma once
// Unit About: the About box, shown modally by the bar, hidden (not
// destroyed) when closed.

#include "platform/Vcl.h"

class TAboutBox : public TForm {
public:
    explicit TAboutBox(TApplication& App);
    // Clears the global reference AboutBox when it names this window.
    ~TAboutBox() override;

    TPanel* Panel1{};
    TImage* ProgramIcon{};
    TLabel* ProductName{};
    TImage* Image1{};
    TLabel* Version{};
    TLabel* Author{};
    TLabel* Comments{};
    TProLabel* ProLabel1{};
    TProUrlLabel* ProUrlLabel1{};
    TProUrlLabel* ProUrlLabel2{};
    TBitBtn* OKButton{};
};
