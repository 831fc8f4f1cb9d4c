#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

// The whole of a file, gunzipped when it is gzip-compressed; throws
// std::runtime_error when it cannot be read.
std::vector<std::uint8_t> read_maybe_gzipped(const std::filesystem::path& path);

// How fonttosfnt re-encodes an X11 font's codes into Unicode: the 'unicode'
// mapping of X11's encoding file for the font's charset (or the identity of
// the charsets built into the encodings library), codes without a mapping
// left out.
struct X11Mapping {
    std::string source;                         // the file read, or "built in"
    std::map<unsigned, unsigned> to_unicode;    // font code to Unicode
    std::map<unsigned, unsigned> from_unicode;  // Unicode to font code, the higher code when two share one
};

// charset is CHARSET_REGISTRY-CHARSET_ENCODING, any case. The encodings.dir
// beside the font is read first, then FONT_ENCODINGS_DIRECTORY's or X11's
// default one. Throws std::runtime_error for a charset neither lists, and
// for a file of the system's that the table of tools/test_deps.sh does not
// list.
X11Mapping x11_unicode_mapping(const std::string& charset, const std::filesystem::path& font_dir);

// Exit status for the test program: 0 when X11's default encodings.dir is
// there or FONT_ENCODINGS_DIRECTORY names another; otherwise that of
// system_file_status.
int x11_encodings_status();
