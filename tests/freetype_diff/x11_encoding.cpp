/*
 * Turns a font charset name into tables between the font's own codes and Unicode. Two charsets get
 * a built-in identity; for the others the charset is looked up in an encodings.dir, and the
 * encoding file named there is inflated if needed and parsed. The first directory that lists the
 * charset decides: an error in its file is thrown and the next directory is not tried. Nothing is
 * cached, so the files and FONT_ENCODINGS_DIRECTORY are read afresh on a call that needs them.
 */
#include "x11_encoding.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

#include "support/system_file.h"

namespace fs = std::filesystem;

namespace {

// tolower is defined only for unsigned char values and EOF, hence the inner cast for bytes above
// 0x7F.
std::string lower(std::string text)
{
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::vector<std::string> words_of(const std::string& line)
{
    // Without a '#', find gives npos and substr keeps the whole line. A blank or comment-only line
    // gives no words, which callers must check before using the first.
    std::istringstream in(line.substr(0, line.find('#')));
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

unsigned number(const std::string& word)
{
    // Base 0 lets the prefix choose the radix: "0x21" is 33, "041" is 33, "33" is 33. A word that
    // is no number gives 0.
    return static_cast<unsigned>(std::strtoul(word.c_str(), nullptr, 0));
}

constexpr char x11_encodings_dir[] = "/usr/share/fonts/X11/encodings/encodings.dir";

// A file of the system's is read only by its row of the table.
void require_row(const fs::path& path)
{
    const SystemFile file = system_file(path.string());
    if (file.status == SystemFile::unlisted) throw std::runtime_error(file.message);
}

// The encoding file an encodings.dir names for charset, or an empty path.
fs::path listed_file(const fs::path& dir_file, const std::string& charset)
{
    std::error_code ignored;
    // A missing encodings.dir counts as one that lists nothing, so the caller can go on to the
    // next.
    if (!fs::is_regular_file(dir_file, ignored)) return {};
    const std::vector<std::uint8_t> bytes = read_maybe_gzipped(dir_file);
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    std::string line;
    std::getline(in, line);  // the count
    while (std::getline(in, line)) {
        const std::vector<std::string> words = words_of(line);
        // Only the row's name is lowered here, so charset must arrive in lower case.
        if (words.size() != 2 || lower(words[0]) != charset) continue;
        const fs::path file = words[1];
        // A relative name is taken from the folder of encodings.dir, not the working directory:
        // "large/a.enc.gz" in the default one becomes
        // /usr/share/fonts/X11/encodings/large/a.enc.gz.
        return file.is_absolute() ? file : dir_file.parent_path() / file;
    }
    return {};
}

X11Mapping identity(unsigned last)
{
    // Code 0 is left out, as parse_encoding also leaves out whatever maps to 0.
    X11Mapping mapping{"built in", {}, {}};
    for (unsigned code = 1; code <= last; ++code) {
        mapping.to_unicode[code] = code;
        mapping.from_unicode[code] = code;
    }
    return mapping;
}

// The 'unicode' mapping of an encoding file. A code it does not list keeps
// its own value, UNDEFINE leaves it out; the code space is SIZE from
// FIRSTINDEX, rows and columns for a two-byte encoding.
X11Mapping parse_encoding(const std::string& text, const std::string& source)
{
    // One entry per 16-bit code: -1 is not listed, 0 is undefined, anything else is the Unicode
    // value. The distinction matters in add, where -1 falls back to the code itself and 0 drops
    // it.
    std::vector<int> listed(0x10000, -1);
    unsigned size = 0, row_size = 0, first = 0, first_col = 0;
    bool in_unicode = false, seen_unicode = false;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        const std::vector<std::string> w = words_of(line);
        if (w.empty()) continue;
        const std::string keyword = lower(w[0]);
        if (keyword == "size") {
            size = number(w.at(1));
            // A row_size of 0 marks a one-byte encoding and picks the single loop at the end.
            row_size = w.size() > 2 ? number(w[2]) : 0;
        } else if (keyword == "firstindex") {
            first = number(w.at(1));
            first_col = w.size() > 2 ? number(w[2]) : 0;
        } else if (keyword == "startmapping") {
            // Lines of mappings with another name are skipped until the next STARTMAPPING.
            in_unicode = w.size() > 1 && lower(w[1]) == "unicode";
            seen_unicode = seen_unicode || in_unicode;
        } else if (keyword == "endmapping") {
            in_unicode = false;
        } else if (in_unicode && keyword == "undefine") {
            // This must be tested before the plain rows: "UNDEFINE 0x20" also has two words and
            // would otherwise be read as code 0 mapping to 0x20.
            const unsigned from = number(w.at(1)), to = w.size() > 2 ? number(w[2]) : from;
            for (unsigned code = from; code <= to && code < listed.size(); ++code) listed[code] = 0;
        } else if (in_unicode && w.size() == 2) {
            if (number(w[0]) < listed.size()) listed[number(w[0])] = static_cast<int>(number(w[1]));
        } else if (in_unicode && w.size() == 3) {
            // A range maps to consecutive values: "0x2121 0x2123 0x3000" gives 0x2122 the value
            // 0x3001. The bound on listed.size() also ends the loop when the upper end lies beyond
            // the table.
            const unsigned from = number(w[0]), to = number(w[1]), target = number(w[2]);
            for (unsigned code = from; code <= to && code < listed.size(); ++code)
                listed[code] = static_cast<int>(target + (code - from));
        }
    }
    if (!seen_unicode) throw std::runtime_error(source + " has no unicode mapping");

    X11Mapping mapping{source, {}, {}};
    auto add = [&](unsigned code) {
        // Lines may come in any order, since SIZE and FIRSTINDEX are applied only after the whole
        // file is read.
        const unsigned unicode = code < listed.size() && listed[code] >= 0 ? unsigned(listed[code]) : code;
        if (unicode == 0) return;
        mapping.to_unicode[code] = unicode;
        mapping.from_unicode[unicode] = code;  // codes ascend: the later one wins
    };
    if (row_size == 0) {
        for (unsigned code = first; code < size; ++code) add(code);
    } else {
        // With SIZE 0x75 0x80 and FIRSTINDEX 0x21 0x21, rows run 0x21 to 0x74 and columns 0x21 to
        // 0x7F, so the first code is 0x2121.
        for (unsigned row = first; row < size; ++row)
            for (unsigned col = first_col; col < row_size; ++col) add(row << 8 | col);
    }
    return mapping;
}

}  // namespace

std::vector<std::uint8_t> read_maybe_gzipped(const fs::path& path)
{
    // gzread passes a file that is not gzip-compressed through unchanged.
    gzFile in = gzopen(path.c_str(), "rb");
    if (!in) throw std::runtime_error("cannot open " + path.string());
    std::vector<std::uint8_t> bytes;
    std::uint8_t buffer[65536];
    int count;
    while ((count = gzread(in, buffer, sizeof buffer)) > 0) bytes.insert(bytes.end(), buffer, buffer + count);
    // The result is kept so that the file is closed before the throw.
    const bool failed = count < 0;
    gzclose(in);
    if (failed) throw std::runtime_error("cannot read " + path.string());
    return bytes;
}

X11Mapping x11_unicode_mapping(const std::string& charset_name, const fs::path& font_dir)
{
    const std::string charset = lower(charset_name);
    // The encodings library knows these without a file; fonttosfnt takes
    // an ISO10646-1 font's codes as Unicode.
    if (charset == "iso10646-1") return identity(0xFFFF);
    if (charset == "iso8859-1") return identity(0xFF);

    const char* directory = std::getenv("FONT_ENCODINGS_DIRECTORY");
    const bool system_dir = !(directory && *directory);
    // The variable names the encodings.dir file itself, not its folder; set but empty, it counts
    // as unset.
    const fs::path default_dir = system_dir ? fs::path(x11_encodings_dir) : fs::path(directory);
    for (const fs::path& dir_file : {font_dir / "encodings.dir", default_dir}) {
        std::error_code ignored;
        // The directory beside the font needs a row only if it exists. The default one needs a row
        // unless the variable chose it, in which case the encoding file it names needs none
        // either.
        const bool from_system = dir_file == default_dir ? system_dir : fs::exists(dir_file, ignored);
        if (from_system) require_row(dir_file);
        const fs::path file = listed_file(dir_file, charset);
        if (file.empty()) continue;
        // The directory's row does not cover the encoding file, which has a row of its own.
        if (from_system) require_row(file);
        const std::vector<std::uint8_t> bytes = read_maybe_gzipped(file);
        return parse_encoding(std::string(bytes.begin(), bytes.end()), file.string());
    }
    throw std::runtime_error("no encoding file lists " + charset);
}

int x11_encodings_status()
{
    const char* directory = std::getenv("FONT_ENCODINGS_DIRECTORY");
    return directory && *directory ? 0 : system_file_status(x11_encodings_dir);
}
