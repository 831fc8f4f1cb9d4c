#include "driver/run.h"

#include <cstdio>
#include <new>
#include <unordered_map>

#include "font/cmap.h"
#include "font/name_prefix.h"
#include "font/table_list.h"
#include "strike/cell_file.h"
#include "driver/font_image_file.h"

namespace {

// One font's name, cmap and strikes, its directory already read.
void convert_tables(FontImage& font, const TableList& tables)
{
    PrefixBuffer prefix;
    reset_prefix(prefix);

    if (const auto name = find_table(tables, "name", nullptr, TableMatch::first))
        read_name_prefix(font, *name, prefix);

    const auto bitmap_data = find_table(tables, "EBDT", "bdat", TableMatch::last);
    if (!bitmap_data) fail("This font has no bitmap-data.");
    const auto bitmap_location = find_table(tables, "EBLC", "bloc", TableMatch::last);
    if (!bitmap_location) fail("This font has no bitmap-data.");
    const auto cmap = find_table(tables, "cmap", nullptr, TableMatch::last);
    if (!cmap) fail("This font has no cmap-data.");

    const SegmentTable segments = open_unicode_cmap(font, *cmap);
    convert_strikes(font, *bitmap_location, *bitmap_data, segments, prefix, available_workers());
}

// Which bitmap table a member at an offset lacks, once its directory has been
// read: a collection may list one directory many times, and each would be
// read again for the same answer.
using MissingTables = std::unordered_map<std::uint32_t, const char*>;

// A member is converted as the font whose sfnt header stands at its offset;
// one without embedded bitmaps, or not TrueType at all, is only noted.
void convert_member(FontImage& font, std::size_t member, std::uint32_t offset, MissingTables& missing_at)
{
    const char* kind = sfnt_kind_line(read_u32(font, offset, "sfnt version"));
    if (!kind) {
        std::printf("  Member %u: not a TrueType font, passed over\n", static_cast<unsigned>(member));
        return;
    }
    std::fputs(kind, stdout);
    const auto known = missing_at.find(offset);
    const char* missing = known != missing_at.end() ? known->second : nullptr;
    if (!missing) {
        const TableList tables = build_table_list(font, offset);
        if (!find_table(tables, "EBDT", "bdat", TableMatch::last))
            missing = "bitmap data";
        else if (!find_table(tables, "EBLC", "bloc", TableMatch::last))
            missing = "bitmap location";
        if (!missing) {
            convert_tables(font, tables);
            return;
        }
        missing_at.emplace(offset, missing);
    }
    std::printf("  Member %u: no %s table, passed over\n", static_cast<unsigned>(member), missing);
}

}  // namespace

void convert_font(FontImage font)
{
    if (check_font_kind(font) == FontKind::single) {
        convert_tables(font, build_table_list(font));
        return;
    }
    const std::vector<std::uint32_t> offsets = read_collection_offsets(font);
    MissingTables missing_at;
    for (std::size_t member = 0; member < offsets.size(); ++member)
        convert_member(font, member, offsets[member], missing_at);
}

int run_tool(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("ttf2kelmu version 1.0 - Convert embedded bitmap data of TrueType font to kelmu font\n"
                   "usage:  ttf2kelmu file.ttf\n",
                   stderr);
        return 1;
    }
    try {
        convert_font(load_font_image(argv[1]));
    } catch (const Failure& failure) {
        report_failure(failure.message);
        return 1;
    } catch (const std::bad_alloc&) {
        report_failure("malloc");
        return 1;
    }
    return 0;
}
