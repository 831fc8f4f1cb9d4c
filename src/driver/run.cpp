#include "run.h"

#include <cstdio>

#include "../font/cmap.h"
#include "../font/name_prefix.h"
#include "../font/table_list.h"
#include "../strike/cell_file.h"
#include "font_image_file.h"

void convert_font(const FontImage& font)
{
    PrefixBuffer prefix;
    reset_prefix(prefix);

    check_font_kind(font);
    const TableList tables = build_table_list(font);

    if (const auto name = find_table(tables, "name", nullptr, TableMatch::first))
        read_name_prefix(font, *name, prefix);

    const auto bitmap_data = find_table(tables, "EBDT", "bdat", TableMatch::last);
    if (!bitmap_data) fail("This font has no bitmap-data.");
    const auto bitmap_location = find_table(tables, "EBLC", "bloc", TableMatch::last);
    if (!bitmap_location) fail("This font has no bitmap-data.");
    const auto cmap = find_table(tables, "cmap", nullptr, TableMatch::last);
    if (!cmap) fail("This font has no cmap-data.");

    const SegmentTable segments = open_unicode_cmap(font, *cmap);
    convert_strikes(font, *bitmap_location, *bitmap_data, segments, prefix);
}

int run_tool(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("ttf2kelmu version 1.0 - Convert embedded bitmap data of TrueType font to kelmu font\n"
                   "usage:  ttf2kelmu file.ttf\n",
                   stderr);
        return 1;
    }
    const FontImage font = load_font_image(argv[1]);
    convert_font(font);
    return 0;
}
