/*
 * Sorts the program's arguments into one action and carries out those actions that need no window.
 * ParseCommandLine hands the arguments to a QCommandLineParser and returns the action, with a
 * one-line error text if they are refused; AnswerCommandLine prints the answer and returns the
 * exit code. The two share no state but the TCommandLine passed between them. A caller has to test
 * Action for caRun first, because AnswerCommandLine returns 0 for it just as for an answered
 * option.
 */
#include "app/CommandLine.h"

#include "ini/BigIni.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>
#include <QStringList>

#include <exception>

namespace {

// The options QApplication takes from the command line (those of the xcb
// platform included), each with a value or without: the parser accepts them
// and leaves them to Qt, which removes them before the program looks.
constexpr const char* QtValueOptions[] = {
    "platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry", "qwindowicon",
    "qwindowtitle", "session", "style", "stylesheet", "qmljsdebugger", "display", "geometry",
    "title", "icon", "name", "visual",
};
// These take no value, so in "-reverse x" the "x" is left as a positional argument and refused.
constexpr const char* QtFlagOptions[] = {"reverse", "widgetcount", "testability", "nograb", "dograb"};

// The argument as given that names the option Name ("--foo=1" for "foo"):
// the one to show in an error, without its value.
std::string GivenOption(const std::vector<std::string>& Args, const QString& Name)
{
    // Entry 0 is the program's name, and after a bare "--" the parser reads no more options, so
    // neither can be the one looked for.
    for (size_t i = 1; i < Args.size() && Args[i] != "--"; ++i) {
        const std::string& a = Args[i];
        if (a.size() < 2 || a[0] != '-')
            continue;
        // Without "=" the whole argument stays. "-=x" leaves just "-", where given[1] is the
        // string's terminating null and the name compared is empty.
        std::string given = a.substr(0, a.find('='));
        const size_t dashes = given[1] == '-' ? 2 : 1;
        if (QString::fromLocal8Bit(given.substr(dashes)) == Name)
            return given;
    }
    return "--" + Name.toStdString();
}

// Text for the error line: a control character (a line end in an
// argument, say) shows as "?", so that the error stays one line.
std::string OneLine(std::string Text)
{
    // The cast matters where char is signed: the bytes of a UTF-8 letter would be negative there,
    // count as below 32 and turn into "?".
    for (char& c : Text)
        if (static_cast<unsigned char>(c) < 32 || c == 127)
            c = '?';
    return Text;
}

} // namespace

TCommandLine ParseCommandLine(const std::vector<std::string>& Args)
{
    QCommandLineParser parser;
    // "-style" is one option, as Qt reads it, not -s -t -y -l -e.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(QStringList{"h", "help"});
    const QCommandLineOption version("version");
    const QCommandLineOption settings("settings");
    parser.addOption(help);
    parser.addOption(version);
    parser.addOption(settings);
    // The value name makes the parser take the next argument along. Without it "fusion" in "-style
    // fusion" would be a stray argument and stop the start.
    for (const char* name : QtValueOptions) {
        QCommandLineOption o(QString::fromLatin1(name), QString(), QStringLiteral("value"));
        o.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(o);
    }
    for (const char* name : QtFlagOptions) {
        QCommandLineOption o(QString::fromLatin1(name));
        o.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(o);
    }

    QStringList args;
    for (const std::string& a : Args)
        args << QString::fromLocal8Bit(a);
    // The parser takes the first entry for the program's name and needs at least that one.
    if (args.isEmpty())
        args << QStringLiteral("tovra");

    TCommandLine out;
    // parse() reports failure by its result, where process() would print and end the program
    // itself. A failure comes before any option is looked at, so "--help --foo" is an error.
    if (!parser.parse(args)) {
        out.Action = TCommandLine::caError;
        // Qt gives the unknown names without dashes, so GivenOption looks up how the first was
        // typed.
        if (const QStringList unknown = parser.unknownOptionNames(); !unknown.isEmpty()) {
            out.Error = OneLine("unknown option " + GivenOption(Args, unknown.first()));
        } else {
            // Qt's own wording ("Missing value after 'style'."), as a line of ours.
            QString text = parser.errorText();
            // AnswerCommandLine puts "tovra: " before the text and a hint in brackets after it, so
            // the full stop and the capital go: "missing value after 'style'".
            if (text.endsWith('.'))
                text.chop(1);
            if (!text.isEmpty())
                text[0] = text[0].toLower();
            out.Error = OneLine(text.toLocal8Bit().toStdString());
        }
        return out;
    }
    // Stray arguments count only when none of the three options is set: "--help file" still shows
    // the help.
    if (parser.isSet(help))
        out.Action = TCommandLine::caHelp;
    else if (parser.isSet(version))
        out.Action = TCommandLine::caVersion;
    else if (parser.isSet(settings))
        out.Action = TCommandLine::caSettings;
    else if (const QStringList extra = parser.positionalArguments(); !extra.isEmpty()) {
        out.Action = TCommandLine::caError;
        out.Error = OneLine("unexpected argument \"" + extra.first().toLocal8Bit().toStdString() +
                            "\": the bar takes no files or other arguments");
    }
    return out;
}

namespace {

constexpr char HelpText[] =
    "Usage: tovra [option]\n"
    "\n"
    "Tovra, a program-launcher bar: ten buttons in each of ten sections. Without\n"
    "an option it starts the bar, or brings forward the bar already running on\n"
    "the same settings file.\n"
    "\n"
    "Options:\n"
    "  -h, --help      show this help and end\n"
    "      --version   show the version and end\n"
    "      --settings  print the name of the settings file Tovra would use and end\n"
    "\n"
    "Qt's own options work too, such as -style NAME, -platform NAME,\n"
    "-display DISPLAY, -reverse.\n"
    "\n"
    "The settings file is tovra.ini in the program folder when you may write that\n"
    "folder (a portable folder, a per-user install, the build folder). Where you\n"
    "may not (a system-wide install), it is your own tovra.ini in\n"
    "$XDG_CONFIG_HOME/tovra/ (by default ~/.config/tovra/), made at the first\n"
    "save; its first start takes the program folder's tovra.ini, if there is one,\n"
    "as the defaults.\n";

} // namespace

int AnswerCommandLine(const TCommandLine& Command, std::FILE* Out, std::FILE* Err)
{
    std::string settingsFile, noSettings;
    if (Command.Action == TCommandLine::caHelp || Command.Action == TCommandLine::caSettings) {
        // A failure is kept as text instead of ending the call, since help can do without the name
        // and only --settings has to fail.
        try {
            settingsFile = AppIniName(false);
        } catch (const std::exception& E) {
            noSettings = E.what();
        }
    }
    switch (Command.Action) {
    case TCommandLine::caRun:
        return 0;
    case TCommandLine::caHelp:
        std::fputs(HelpText, Out);
        if (noSettings.empty())
            std::fprintf(Out, "\nThe settings file here: %s\n", settingsFile.c_str());
        else
            std::fprintf(Out, "\nNo settings file can be used here: %s\n", noSettings.c_str());
        return 0;
    case TCommandLine::caVersion:
        // The literals are joined at compile time, so TOVRA_VERSION must itself be a string
        // literal.
        std::fputs("tovra " TOVRA_VERSION "\n", Out);
        return 0;
    case TCommandLine::caSettings:
        if (!noSettings.empty()) {
            std::fprintf(Err, "tovra: no settings file to use: %s\n", noSettings.c_str());
            return 1;
        }
        std::fprintf(Out, "%s\n", settingsFile.c_str());
        return 0;
    // Leaves the switch for the error line below, whose exit code 2 tells a refused command line
    // from the 1 of a missing settings name.
    case TCommandLine::caError:
        break;
    }
    std::fprintf(Err, "tovra: %s (try tovra --help)\n", Command.Error.c_str());
    return 2;
}
