/*
 * Finds out which charset a font's codes belong to and turns a cell's code into the font's.
 * charset_of settles the name and its rule, from the FONT name or the two charset properties, and
 * ends through fail for a name outside known_charsets. The Charset it returns then steers
 * font_code_of for a cell.
 */
#include "x11/charset.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <string>

#include "fail.h"

namespace {

bool same_text(const std::string& a, const char* b)
{
    std::size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    // Both must end together: "ISO8859-15" agrees with "ISO8859-1" for nine characters but is
    // another charset.
    return i == a.size() && !b[i];
}

// An XLFD name: a hyphen before each of its 14 fields.
bool xlfd_charset(const std::string& name, std::string& charset)
{
    if (name.empty() || name[0] != '-' || std::count(name.begin(), name.end(), '-') != 14) return false;
    std::size_t at = name.size();
    // The second hyphen from the end opens the last two fields, so a name ending in
    // -JISX0208.1983-0 gives JISX0208.1983-0.
    for (int hyphens = 0; hyphens < 2; ++hyphens) at = name.rfind('-', at - 1);
    charset = name.substr(at + 1);
    return true;
}

}  // namespace

namespace {

// The charsets the tool converts, and how.
struct KnownCharset {
    const char* name;
    CharsetRule rule;
    int last_code;  // the unicode rule's highest code
};

constexpr KnownCharset known_charsets[] = {
    {"JISX0208.1978-0", CharsetRule::jis_x0208, 0}, {"JISX0208.1983-0", CharsetRule::jis_x0208, 0},
    {"JISX0208.1990-0", CharsetRule::jis_x0208, 0}, {"JISX0213.2000-1", CharsetRule::jis_x0208, 0},
    {"JISX0213.2004-1", CharsetRule::jis_x0208, 0}, {"JISX0201.1976-0", CharsetRule::jis_x0201, 0},
    {"ISO10646-1", CharsetRule::unicode, 0xFFFF},   {"ISO8859-1", CharsetRule::unicode, 0xFF},
    {"ISO646.1991-IRV", CharsetRule::unicode, 0x7E},
};

}  // namespace

Charset charset_of(const X11Properties& p)
{
    std::string name;
    // An XLFD name wins outright: if its charset turns out unknown, the two properties are not
    // tried.
    if (!p.FONT || !xlfd_charset(*p.FONT, name)) {
        if (!p.CHARSET_REGISTRY || !p.CHARSET_ENCODING)
            fail("the font names no charset: its FONT is no XLFD name and it lacks CHARSET_REGISTRY or CHARSET_ENCODING.");
        name = *p.CHARSET_REGISTRY + "-" + *p.CHARSET_ENCODING;
    }
    for (const KnownCharset& known : known_charsets)
        if (same_text(name, known.name)) return {name, known.rule, known.last_code};
    std::string names;
    for (const KnownCharset& known : known_charsets) {
        if (!names.empty()) names += &known == std::end(known_charsets) - 1 ? " and " : ", ";
        names += known.name;
    }
    fail("the font's charset %s is not one the tool converts (it converts %s).", name.c_str(), names.c_str());
}

int font_code_of(const Charset& charset, CellCode cell)
{
    switch (charset.rule) {
    // With j1 0x30 and j2 0x21 the code is 0x3021; a j1 of 0 marks a cell this rule leaves blank.
    case CharsetRule::jis_x0208: return cell.j1 == 0 ? -1 : cell.j1 << 8 | cell.j2;
    case CharsetRule::jis_x0201: return cell.j1 == 0 ? cell.j2 : -1;
    case CharsetRule::unicode: {
        const int unit = cp932_unit_of(cell);
        // Under ISO8859-1 the unit 0xFF passes and 0x100 gives -1.
        return unit <= charset.last_code ? unit : -1;
    }
    }
    return -1;
}
