#pragma once

#include <cstdint>
#include <optional>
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

// Prints the kind line, or ends the run for collections and other files.
void check_font_kind(const FontImage& font);

TableList build_table_list(const FontImage& font);

// The offset of the first or last entry tagged tag or alternate (which may be
// null); an entry at offset 0 is found like any other.
std::optional<std::uint32_t> find_table(const TableList& tables, const char* tag,
                                        const char* alternate, TableMatch match);
