/*
 * Builds the About box's whole content once, in the constructor, at fixed pixel positions.
 * StartTovra creates the window through the application, and the bar's information button later
 * shows that same instance modally, so nothing here runs per showing. The panel is made first
 * because the pictures, texts and links take it as their parent; only the OK button sits on the
 * window itself.
 */
#include "bar/About.h"

#include "app/Tools1.h"

namespace {

TLabel* MakeLabel(TControl* Parent, const char* Name, int Left, int Top, int Width, int Height,
                  const std::string& Caption, TFontData Font)
{
    // The design's sizes are those the labels took for their text; a label
    // sizes itself, so a wider substitute face is never cut.
    auto* l = new TLabel(Parent, Name);
    l->SetBounds(Left, Top, Width, Height);
    l->Font().Assign(Font);
    l->SetCaption(Caption);
    return l;
}

// Red and blue are both 128 and green is 255, giving 0x80FF80, which reads the same in either byte
// order.
constexpr TColor LightGreen = 128 | (255 << 8) | (128 << 16);

} // namespace

// The comparison keeps the destruction of another instance from clearing a reference that names a
// live window.
TAboutBox::~TAboutBox()
{
    if (AboutBox == this)
        AboutBox = nullptr;
}

TAboutBox::TAboutBox(TApplication& App) : TForm(App, "AboutBox")
{
    SetCaption("About");
    SetBorderStyle(bsDialog);
    SetBorderIcons(biSystemMenu);
    SetPosition(poScreenCenter);
    Font().Assign(TFontData{"Times New Roman", -13, clBlack, 0});
    // 298 by 281 is the inside of the window, so the frame is added on top. The OK button, 77 wide
    // at 111, leaves 110 on its right and is thus centred.
    SetBounds(0, 0, 298 + FormFrameWidth, 281 + FormFrameHeight);

    Panel1 = new TPanel(this, "Panel1");
    Panel1->SetBounds(8, 8, 281, 217);
    Panel1->SetBevelInner(bvRaised);
    Panel1->SetBevelOuter(bvLowered);

    ProgramIcon = new TImage(Panel1, "ProgramIcon");
    ProgramIcon->SetBounds(24, 24, 41, 41);
    ProgramIcon->Picture().LoadFromFile(":/glyphs/Tovra.png");
    ProgramIcon->SetStretch(true);
    ProgramIcon->SetCenter(true);

    ProductName = MakeLabel(Panel1, "ProductName", 97, 16, 86, 26, "Tovra",
                            {"Times New Roman", -24, clRed, fsBold});

    Image1 = new TImage(Panel1, "Image1");
    Image1->SetBounds(216, 24, 41, 41);
    // Copies the picture loaded above, so ProgramIcon must be filled first.
    Image1->Picture().Assign(ProgramIcon->Picture());
    Image1->SetStretch(true);
    Image1->SetCenter(true);

    Version = MakeLabel(Panel1, "Version", 111, 40, 59, 15, "Version 2.0", {"Times New Roman", -13, clBlack, 0});
    Author = MakeLabel(Panel1, "Author", 8, 72, 211, 13, "The Tovra developers, December 2026",
                       {"Times New Roman", -11, clBlack, fsBold});
    Comments = MakeLabel(Panel1, "Comments", 8, 96, 174, 19, "Free to use and to pass on",
                         {"Times New Roman", -16, LightGreen, fsBold | fsUnderline});

    ProLabel1 = new TProLabel(Panel1, "ProLabel1");
    ProLabel1->SetBounds(8, 120, 265, 41);
    ProLabel1->Font().Assign(TFontData{"Times New Roman", -16, clRed, 0});
    ProLabel1->SetCaption("If you use Tovra, please send us an e-mail and tell us what you think of it.");

    const TFontData linkFont{"System", -13, clBlue, fsUnderline};
    ProUrlLabel1 = new TProUrlLabel(Panel1, "ProUrlLabel1");
    ProUrlLabel1->SetBounds(40, 168, 213, 16);
    ProUrlLabel1->Font().Assign(linkFont);
    ProUrlLabel1->SetCaption("https://tovra.example.org/");

    ProUrlLabel2 = new TProUrlLabel(Panel1, "ProUrlLabel2");
    ProUrlLabel2->SetBounds(104, 192, 74, 16);
    ProUrlLabel2->Font().Assign(linkFont);
    ProUrlLabel2->SetCaption("tovra@example.org");
    // The caption shows the bare address, so the link target with its mailto scheme is set
    // separately.
    ProUrlLabel2->SetURL("mailto: tovra@example.org");

    OKButton = new TBitBtn(this, "OKButton");
    OKButton->SetBounds(111, 242, 77, 27);
    OKButton->Font().Assign(TFontData{"MS Sans Serif", -11, clBlack, fsBold});
    OKButton->SetKind(bkOK);
    SetActiveControl(OKButton);
}
