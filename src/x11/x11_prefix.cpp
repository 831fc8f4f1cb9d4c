/*
 * Builds the file name prefix word by word from the font's properties, matching weight and slant
 * by first letter in either case.
 */
#include "x11/x11_prefix.h"

#include <string>

namespace {

bool starts_with_either(const std::optional<std::string>& text, char upper)
{
    return text && !text->empty() && ((*text)[0] == upper || (*text)[0] == upper - 'A' + 'a');
}

// ADD_STYLE_NAME and SETWIDTH_NAME say nothing when empty or "Normal"; a
// space in them would split the name.
void add_style_word(std::string& name, const std::optional<std::string>& word)
{
    if (!word || word->empty() || starts_with_either(word, 'N')) return;
    name += ' ';
    for (const char c : *word) name += c == ' ' ? '-' : c;
}

}  // namespace

void set_x11_prefix(PrefixBuffer& prefix, const X11Properties& p)
{
    reset_prefix(prefix);
    // Leaves the prefix as reset_prefix set it.
    if (!p.FAMILY_NAME) return;
    std::string name = *p.FAMILY_NAME;
    add_style_word(name, p.ADD_STYLE_NAME);
    if (starts_with_either(p.WEIGHT_NAME, 'B')) name += " Bold";
    if (starts_with_either(p.SLANT, 'I')) name += " Italic";
    else if (starts_with_either(p.SLANT, 'O')) name += " Oblique";
    add_style_word(name, p.SETWIDTH_NAME);
    // Family "Sample", weight "bold", slant "i" and width "Semi Condensed" give "Sample Bold
    // Italic Semi-Condensed"; spaces within the family name stay.
    set_prefix_text(prefix, {reinterpret_cast<const std::uint8_t*>(name.data()), name.size()});
}
