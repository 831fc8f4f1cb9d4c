#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "font_image.h"

// One table directory entry. The tag keeps its terminating zero so that a
// match is an exact, case-sensitive comparison of all four bytes.
struct TableEntry {
    std::uint32_t offset;
    char tag[5];
};

// Directory order, built once per run.
using TableList = std::vector<TableEntry>;

enum class TableMatch { first, last };

enum class FontKind { single, collection };

// Whether the file's first bytes are those of a TrueType font or collection,
// or of the kinds of sfnt the tool refuses by name (WOFF, WOFF2, CFF), or it
// is empty.
bool is_sfnt_file(const FontImage& font);

// Sets the file's kind line, or ends the run for a file that is neither a
// TrueType font nor a collection; a refusal of a CFF font that has outlines
// ends with outline_hint.
FontKind check_font_kind(const FontImage& font, const char*& kind_line, const std::string& outline_hint = {});

// The kind line of an sfnt version (without its newline), or null for a font
// that is not TrueType.
const char* sfnt_kind_line(std::uint32_t version);

// The same where outlines are drawn: a CFF OpenType font ('OTTO') has one
// too.
const char* outline_kind_line(std::uint32_t version);

// Whether the sfnt header at sfnt_pos lists outlines: a 'CFF ' or 'CFF2'
// table, or a 'glyf' table of nonzero length (Terminus' OTB fonts carry one
// of length 0). Never fails: a directory cut short lists what it holds.
bool sfnt_has_outlines(const FontImage& font, std::uint64_t sfnt_pos);

// A collection's offsetTable: where each member's sfnt header stands.
std::vector<std::uint32_t> read_collection_offsets(const FontImage& font);

// The directory of the sfnt header at sfnt_pos (a collection's member, or 0).
// Table offsets count from the start of the file either way.
TableList build_table_list(const FontImage& font, std::uint64_t sfnt_pos = 0);

// The offset of the first or last entry tagged tag or alternate (which may be
// null); an entry at offset 0 is found like any other.
std::optional<std::uint32_t> find_table(const TableList& tables, const char* tag,
                                        const char* alternate, TableMatch match);
