/*
 * Runs parse_options on argument lists held in two tables and checks the Options that come back,
 * without starting the tool or opening a font. One table holds command lines that are accepted,
 * with the values they should give; the other holds misuses, with the exact fault text. Both go
 * through parsed(), which turns a row's strings into the argc and argv a main would receive. The
 * misuse test also passes the resulting Options to usage_lines, so the wording shown to the user
 * is fixed here too.
 */
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "driver/options.h"

namespace {

using Action = Options::Action;
using Hinting = Options::Hinting;

// What a command line that is no misuse comes to.
struct ParsedCase {
    // Becomes the last part of the test's name, so it must be unique within the table and made of
    // characters GoogleTest accepts there: letters, digits and underscores.
    std::string name;
    std::vector<std::string> args;  // after the program's name
    Action action;
    std::string font;
    std::string output_dir;
    std::string ank_font;
    // Compared with options.name.
    std::string prefix_name;
    // Empty when the row gives no -s.
    std::vector<int> sizes;
    // Rows without --hinting expect font here, which pins the default; the word auto on the
    // command line comes back as autohint.
    Hinting hinting;
};

// GoogleTest finds this by argument-dependent lookup when it prints a row's parameter. Without it,
// a struct with no stream operator is shown as raw bytes.
void PrintTo(const ParsedCase& c, std::ostream* os) { *os << c.name; }

// Takes the arguments by value because argv needs writable strings that live through the call.
// They are destroyed on return, so an Options that kept pointers into argv would leave the tests
// reading dead memory.
Options parsed(std::vector<std::string> args)
{
    // Must come before any pointer is taken: inserting at the front moves the strings and may
    // reallocate, which would leave earlier data() pointers dangling.
    args.insert(args.begin(), "ttf2kelmu");
    std::vector<char*> argv;
    // By reference, so the pointers lead into args itself; a copy per turn would be gone before
    // the parser ran.
    for (std::string& arg : args) argv.push_back(arg.data());
    // Ends argv with a null pointer, as the language promises main. The count passed below is that
    // of args, so it leaves the null out: {"f.ttf"} gives argc 2 and three entries in argv.
    argv.push_back(nullptr);
    return parse_options(static_cast<int>(args.size()), argv.data());
}

// Columns follow the order of ParsedCase's fields, and five of them are strings, so a swapped pair
// still compiles.
const std::vector<ParsedCase> parsed_cases = {
    {"FontOnly", {"f.ttf"}, Action::convert, "f.ttf", "", "", "", {}, Hinting::font},
    {"SpacedValues", {"-d", "out", "-a", "a.pcf", "-n", "K12", "f.ttf"}, Action::convert, "f.ttf", "out", "a.pcf",
     "K12", {}, Hinting::font},
    {"AttachedValues", {"-dout", "-aa.pcf", "-nK12", "-s12", "f.ttf"}, Action::convert, "f.ttf", "out", "a.pcf",
     "K12", {12}, Hinting::font},
    {"LongFormsWithEquals", {"--output-dir=out", "--ank=a.pcf", "--name=K12", "--size=12", "f.ttf"},
     Action::convert, "f.ttf", "out", "a.pcf", "K12", {12}, Hinting::font},
    {"LongFormsSpaced", {"--output-dir", "out", "--ank", "a.pcf", "--name", "K12", "--size", "12", "f.ttf"},
     Action::convert, "f.ttf", "out", "a.pcf", "K12", {12}, Hinting::font},
    // The value is the next argument whatever it looks like, as with getopt.
    {"ValueLikeAnOption", {"-d", "-a", "f.ttf"}, Action::convert, "f.ttf", "-a", "", "", {}, Hinting::font},
    {"AttachedValueWithEquals", {"-d=out", "f.ttf"}, Action::convert, "f.ttf", "=out", "", "", {}, Hinting::font},
    {"OptionsAfterTheFont", {"f.ttf", "-s", "8", "-n", "K"}, Action::convert, "f.ttf", "", "", "K", {8},
     Hinting::font},
    // Sizes keep the order given; the bounds are in.
    {"SizesInTheirOrder", {"-s", "14,4,64,10", "f.ttf"}, Action::convert, "f.ttf", "", "", "", {14, 4, 64, 10},
     Hinting::font},
    {"HintingFont", {"-s", "12", "--hinting", "font", "f.ttf"}, Action::convert, "f.ttf", "", "", "", {12},
     Hinting::font},
    {"HintingAuto", {"-s", "12", "--hinting=auto", "f.ttf"}, Action::convert, "f.ttf", "", "", "", {12},
     Hinting::autohint},
    {"HintingNoneBeforeSizes", {"--hinting", "none", "-s", "12", "f.ttf"}, Action::convert, "f.ttf", "", "", "",
     {12}, Hinting::none},
    // The name is kept as given; only the file names filter it.
    {"NameWithBytesTheFilterDrops", {"-n", "a/b?", "f.ttf"}, Action::convert, "f.ttf", "", "", "a/b?", {},
     Hinting::font},
    {"FontAfterOptionsEnd", {"--", "-s"}, Action::convert, "-s", "", "", "", {}, Hinting::font},
    {"DashIsAFont", {"-"}, Action::convert, "-", "", "", "", {}, Hinting::font},
    // Help and version are answered where they stand.
    {"HelpAmongShortOptions", {"-Vh"}, Action::version, "", "", "", "", {}, Hinting::font},
    {"HelpAfterTwoFonts", {"f.ttf", "g.ttf", "--help"}, Action::help, "f.ttf", "", "", "", {}, Hinting::font},
    {"VersionAfterAnOption", {"-d", "out", "--version"}, Action::version, "", "out", "", "", {}, Hinting::font},
};

// Empty: it only ties the parameter type to the suite.
class ParseOptions : public ::testing::TestWithParam<ParsedCase> {};

TEST_P(ParseOptions, Values)
{
    const ParsedCase& c = GetParam();
    const Options options = parsed(c.args);
    EXPECT_EQ(options.action, c.action);
    // Holds for help and version too: two fonts followed by --help must leave no fault about the
    // count.
    EXPECT_EQ(options.fault, "");
    // For help and version only the action and the empty fault are checked; the later columns of
    // those rows are not compared.
    if (c.action != Action::convert) return;
    EXPECT_EQ(options.font, c.font);
    EXPECT_EQ(options.output_dir, c.output_dir);
    EXPECT_EQ(options.ank_font, c.ank_font);
    EXPECT_EQ(options.name, c.prefix_name);
    // Compares element by element, so 14,4,64,10 must come back in that order and not sorted.
    EXPECT_EQ(options.sizes, c.sizes);
    EXPECT_EQ(options.hinting, c.hinting);
}

// Names tests after their rows, as in Rows/ParseOptions.Values/FontOnly, so a single row can be
// picked with a filter.
INSTANTIATE_TEST_SUITE_P(Rows, ParseOptions, ::testing::ValuesIn(parsed_cases),
                         [](const ::testing::TestParamInfo<ParsedCase>& info) { return info.param.name; });

// Every misuse: its fault, which the run prints after the two usage lines.
struct MisuseCase {
    std::string name;
    std::vector<std::string> args;
    std::string fault;  // empty: only the count of fonts is wrong
};

void PrintTo(const MisuseCase& c, std::ostream* os) { *os << c.name; }

// One text for whatever is wrong with a size list: its form, its range or a repeat. It must stay
// above misuse_cases, which copies it during initialisation; variables in one source file are
// initialised in order of definition.
const std::string sizes_fault = "-s takes sizes from 4 to 64, comma-separated, each once";
const std::string hinting_fault = "--hinting takes font, auto or none";

// The rows also fix which fault wins. The first one met on the line is kept, and a repeated option
// is reported before its value is judged: -d a -d "" is "given twice", not "needs a folder". A
// missing -s for --hinting comes after these, and the count of fonts last. Faults name the short
// form even for a long spelling, so --output-dir= yields "-d needs a folder". An unknown short
// option is cut to its letter, -xyz to -x, while an unknown long one is quoted whole.
const std::vector<MisuseCase> misuse_cases = {
    {"NoFont", {}, ""},
    {"TwoFonts", {"f.ttf", "g.ttf"}, ""},
    {"OptionsButNoFont", {"-d", "out", "-s", "12"}, ""},
    {"UnknownShort", {"-x", "f.ttf"}, "unknown option -x"},
    {"UnknownShortWithMore", {"-xyz", "f.ttf"}, "unknown option -x"},
    {"UnknownAfterAttachedValue", {"-dout", "-q"}, "unknown option -q"},
    {"UnknownLong", {"--verbose", "f.ttf"}, "unknown option --verbose"},
    {"UnknownLongWithValue", {"--colour=red", "f.ttf"}, "unknown option --colour=red"},
    {"HelpTakesNoValue", {"--help=all"}, "unknown option --help=all"},
    {"NoPrefixesOfLongNames", {"--out", "x", "f.ttf"}, "unknown option --out"},
    {"UnknownAloneWinsOverTheCount", {"-x"}, "unknown option -x"},
    {"UnknownAfterTwoFontsWinsOverTheCount", {"f.ttf", "g.ttf", "-x"}, "unknown option -x"},
    {"FirstFaultWins", {"-n", "", "-x", "f.ttf"}, "-n needs a name"},

    {"OutputDirLast", {"f.ttf", "-d"}, "-d needs a folder"},
    {"OutputDirEmpty", {"-d", "", "f.ttf"}, "-d needs a folder"},
    {"OutputDirLongLast", {"f.ttf", "--output-dir"}, "-d needs a folder"},
    {"OutputDirLongEmpty", {"--output-dir=", "f.ttf"}, "-d needs a folder"},
    {"OutputDirTwice", {"-d", "a", "-d", "a", "f.ttf"}, "-d is given twice"},
    {"OutputDirTwiceInTwoSpellings", {"-da", "--output-dir=b", "f.ttf"}, "-d is given twice"},
    {"OutputDirTwiceTheSecondEmpty", {"-d", "a", "-d", "", "f.ttf"}, "-d is given twice"},

    {"AnkLast", {"f.ttf", "-a"}, "-a needs a font"},
    {"AnkEmpty", {"--ank=", "f.ttf"}, "-a needs a font"},
    {"AnkTwice", {"-a", "x", "-a", "y", "f.ttf"}, "-a is given twice"},
    {"AnkTwiceLong", {"--ank", "x", "--ank=y", "f.ttf"}, "-a is given twice"},

    {"NameLast", {"f.ttf", "-n"}, "-n needs a name"},
    {"NameEmpty", {"-n", "", "f.ttf"}, "-n needs a name"},
    {"NameLongEmpty", {"--name=", "f.ttf"}, "-n needs a name"},
    {"NameFilteredToNothing", {"-n", "?*/\\:;|<>\"", "f.ttf"}, "-n needs a name"},
    {"NameOfControlBytesOnly", {"-n", "\t\x7f", "f.ttf"}, "-n needs a name"},
    {"NameTwice", {"-n", "a", "--name", "b", "f.ttf"}, "-n is given twice"},

    {"SizesLast", {"f.ttf", "-s"}, sizes_fault},
    {"SizesEmpty", {"-s", "", "f.ttf"}, sizes_fault},
    {"SizesLongEmpty", {"--size=", "f.ttf"}, sizes_fault},
    {"SizesTrailingComma", {"-s", "12,", "f.ttf"}, sizes_fault},
    {"SizesLeadingComma", {"-s", ",12", "f.ttf"}, sizes_fault},
    {"SizesEmptyEntry", {"-s", "10,,12", "f.ttf"}, sizes_fault},
    {"SizesPlusSign", {"-s", "+12", "f.ttf"}, sizes_fault},
    {"SizesMinusSign", {"-s", "-12", "f.ttf"}, sizes_fault},
    {"SizesLeadingZero", {"-s", "012", "f.ttf"}, sizes_fault},
    {"SizesZero", {"-s", "0", "f.ttf"}, sizes_fault},
    {"SizesBelowFour", {"-s", "3", "f.ttf"}, sizes_fault},
    {"SizesAboveSixtyFour", {"-s", "10,65", "f.ttf"}, sizes_fault},
    {"SizesPastAnyInteger", {"-s", "99999999999999999999", "f.ttf"}, sizes_fault},
    {"SizesNamedTwice", {"-s", "10,12,10", "f.ttf"}, sizes_fault},
    {"SizesWithSpace", {"-s", "10, 12", "f.ttf"}, sizes_fault},
    {"SizesNotDigits", {"-s", "1O", "f.ttf"}, sizes_fault},
    {"SizesDecimal", {"-s", "12.5", "f.ttf"}, sizes_fault},
    {"SizesTwice", {"-s", "12", "-s", "14", "f.ttf"}, "-s is given twice"},
    {"SizesTwiceInTwoSpellings", {"-s12", "--size=14", "f.ttf"}, "-s is given twice"},

    {"HintingWithoutSizes", {"--hinting", "none", "f.ttf"}, "--hinting needs -s"},
    {"HintingLast", {"-s", "12", "f.ttf", "--hinting"}, hinting_fault},
    {"HintingEmpty", {"-s", "12", "--hinting=", "f.ttf"}, hinting_fault},
    {"HintingOtherWord", {"-s", "12", "--hinting", "light", "f.ttf"}, hinting_fault},
    {"HintingCapitalised", {"-s", "12", "--hinting=Auto", "f.ttf"}, hinting_fault},
    {"HintingTwice", {"-s", "12", "--hinting", "font", "--hinting=font", "f.ttf"}, "--hinting is given twice"},
    // Its word is judged where it stands, the missing -s only at the end.
    {"HintingWrongWordWithoutSizes", {"--hinting", "light", "f.ttf"}, hinting_fault},
    {"HintingWithoutSizesWinsOverTheCount", {"--hinting", "auto"}, "--hinting needs -s"},
};

// A second fixture is needed because each is bound to one parameter type.
class ParseOptionsMisuse : public ::testing::TestWithParam<MisuseCase> {};

TEST_P(ParseOptionsMisuse, Fault)
{
    const MisuseCase& c = GetParam();
    const Options options = parsed(c.args);
    // The action is what marks a misuse: with no font or two, the fault stays empty and only usage
    // tells.
    EXPECT_EQ(options.action, Action::usage);
    EXPECT_EQ(options.fault, c.fault);
    const std::string usage = usage_text;
    // NoFont expects the usage text alone; UnknownShort expects it followed by "  unknown option
    // -x; ttf2kelmu --help lists the options" and a newline.
    EXPECT_EQ(usage_lines(options),
              c.fault.empty() ? usage : usage + "  " + c.fault + "; ttf2kelmu --help lists the options\n");
}

// The prefix Rows can be used again because the fixture's name is part of the full test name.
INSTANTIATE_TEST_SUITE_P(Rows, ParseOptionsMisuse, ::testing::ValuesIn(misuse_cases),
                         [](const ::testing::TestParamInfo<MisuseCase>& info) { return info.param.name; });

}  // namespace
