// Start-up in order, shut-down in reverse.

#include "../bar/BarTestEnv.h"
#include "app/Tovra.h"

#include <map>

class StartupTest : public BarTest {
protected:
    // A settings file whose background picture exists, plus Rest.
    void writeSettings(const std::string& Rest = "")
    {
        writeFile(settingsFile(), "[Config]\r\nBackImage=" + std::string(TOVRA_RESOURCES) + "/nuvole.bmp\r\n\r\n" + Rest);
    }
};

TEST_F(StartupTest, StartsBarAboutConfigurationInOrder)
{
    writeSettings("[Config.Prog]\r\n1=/bin/true\r\n\r\n[Config.Caption]\r\n1=first\r\n\r\n");
    FApp = std::make_unique<TApplication>();
    StartTovra(*FApp);

    ASSERT_NE(BarFrm, nullptr);
    ASSERT_NE(AboutBox, nullptr);
    ASSERT_NE(CfgFrm, nullptr);
    ASSERT_EQ(FApp->FormCount(), 3);
    EXPECT_EQ(FApp->MainForm(), BarFrm);
    EXPECT_EQ(FApp->Title(), "Tovra");
    const fs::path help = FApp->HelpFile();
    EXPECT_TRUE(help.is_absolute());
    EXPECT_EQ(help.filename(), "HELP.HLP");
    // The bar was made small, then filled once the configuration window had
    // loaded the table; nothing is shown before the loop runs.
    EXPECT_EQ(BarFrm->Height(), 78);
    EXPECT_EQ(BarFrm->Button1->Caption(), "first");
    EXPECT_TRUE(BarFrm->Button1->Enabled());
    EXPECT_FALSE(BarFrm->Button2->Enabled());
    EXPECT_FALSE(BarFrm->Visible());
    EXPECT_FALSE(AboutBox->Visible());
    EXPECT_FALSE(CfgFrm->Visible());
    EXPECT_NE(IniFile, nullptr);
    EXPECT_TRUE(FRec.Errors.empty()) << FRec.Errors.front();
}

TEST_F(StartupTest, StopsConfigurationAboutBarInReverseOrder)
{
    writeSettings();
    FApp = std::make_unique<TApplication>();
    StartTovra(*FApp);
    CfgFrm->EditDir->SetText(FDir.string());

    std::vector<std::string> order;
    auto watch = [&](TForm* form, const char* name) {
        TNotifyEvent destroy = form->OnDestroy;
        form->OnDestroy = [&order, destroy, name](TObject* s) {
            std::string entry = name;
            entry += BarFrm ? " bar" : "";
            entry += AboutBox ? " about" : "";
            entry += CfgFrm ? " cfg" : "";
            entry += IniFile ? " store" : "";
            if (destroy)
                destroy(s);
            order.push_back(entry);
        };
    };
    watch(BarFrm, "BarFrm");
    watch(AboutBox, "AboutBox");
    watch(CfgFrm, "CfgFrm");
    StopTovra(*FApp);

    EXPECT_EQ(order, (std::vector<std::string>{"CfgFrm bar about cfg store", "AboutBox bar about",
                                               "BarFrm bar"}));
    EXPECT_EQ(BarFrm, nullptr);
    EXPECT_EQ(AboutBox, nullptr);
    EXPECT_EQ(CfgFrm, nullptr);
    EXPECT_EQ(IniFile, nullptr);
    // The configuration window saved on its way out.
    EXPECT_NE(readFile(settingsFile()).find("EditDir=" + FDir.string()), std::string::npos);
    EXPECT_TRUE(FRec.Errors.empty());
}

TEST_F(StartupTest, MissingSectionFileIsReportedAndStartUpGoesOn)
{
    fs::remove(FDir / "Items.txt");
    writeSettings("[Config.Caption]\r\n1=kept\r\n\r\n");
    FApp = std::make_unique<TApplication>();
    StartTovra(*FApp);
    ASSERT_FALSE(FRec.Errors.empty());
    for (const std::string& e : FRec.Errors)
        EXPECT_EQ(e, "Cannot open file " + (FDir / "Items.txt").string());
    EXPECT_EQ(BarFrm->ComboBox1->Items().Count(), 10);
    EXPECT_EQ(BarFrm->SectionIndex(), 0);
    EXPECT_NE(IniFile, nullptr);
    EXPECT_EQ(BarFrm->Button1->Caption(), "kept");
}

// ---- the Qt platform chosen from the session

namespace {

struct PlatformCase {
    const char* Name;
    std::map<std::string, std::string> Env;
    std::string Expected;
};

const PlatformCase kPlatformCases[] = {
    {"X11Session", {{"DISPLAY", ":0"}, {"XDG_SESSION_TYPE", "x11"}}, ""},
    {"WaylandWithX11", {{"DISPLAY", ":0"}, {"WAYLAND_DISPLAY", "wayland-0"}}, "xcb"},
    {"WaylandSessionTypeOnly", {{"DISPLAY", ":1"}, {"XDG_SESSION_TYPE", "wayland"}}, "xcb"},
    {"WaylandWithoutX11", {{"WAYLAND_DISPLAY", "wayland-0"}, {"XDG_SESSION_TYPE", "wayland"}}, ""},
    {"WaylandEmptyDisplay", {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", "wayland-0"}}, ""},
    {"UsersChoiceHolds", {{"DISPLAY", ":0"}, {"WAYLAND_DISPLAY", "wayland-0"}, {"QT_QPA_PLATFORM", "wayland"}}, ""},
    {"EmptyUsersChoiceIsNone", {{"DISPLAY", ":0"}, {"WAYLAND_DISPLAY", "w"}, {"QT_QPA_PLATFORM", ""}}, "xcb"},
    {"NothingSet", {}, ""},
};

class PreferredPlatformTest : public ::testing::TestWithParam<PlatformCase> {};

} // namespace

TEST_P(PreferredPlatformTest, FollowsTheSession)
{
    const PlatformCase& c = GetParam();
    const auto env = [&](const char* Name) -> const char* {
        const auto it = c.Env.find(Name);
        return it == c.Env.end() ? nullptr : it->second.c_str();
    };
    EXPECT_EQ(PreferredQtPlatform(env), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(Session, PreferredPlatformTest, ::testing::ValuesIn(kPlatformCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });
