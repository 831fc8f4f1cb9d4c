#include "cells/code_order.h"

#include "cell_layout.h"
#include "cells/cp932_table.h"

CellCode code_of_cell(int cell)
{
    if (cell < 0x60) return {0, 0x20 + cell};
    if (cell < a_file_cells) return {0, 0xA1 + (cell - 0x60)};
    return {0x21 + (cell - a_file_cells) / jis_grid_side, 0x21 + (cell - a_file_cells) % jis_grid_side};
}

ShiftJis jis_to_shift_jis(int j1, int j2)
{
    const int r = j1 - 0x21;
    const int lead = (r >> 1) <= 30 ? (r >> 1) + 0x81 : (r >> 1) + 0xC1;
    int trail;
    if (r & 1) {
        trail = j2 + 0x7E;
    } else {
        trail = j2 + 0x1F;
        if (trail >= 0x7F) ++trail;
    }
    return {static_cast<std::uint8_t>(lead), static_cast<std::uint8_t>(trail)};
}

int cp932_unit_of(CellCode code)
{
    if (code.j1 == 0) return cp932_single_to_utf16(static_cast<std::uint8_t>(code.j2));
    const ShiftJis sj = jis_to_shift_jis(code.j1, code.j2);
    return cp932_double_to_utf16(sj.lead, sj.trail);
}

int other_form_unit(CellCode code)
{
    struct OtherForm {
        int j1, j2, unit;
    };
    static constexpr OtherForm forms[] = {
        {0x21, 0x41, 0x301C},  // U+FF5E FULLWIDTH TILDE, JIS's WAVE DASH
        {0x21, 0x42, 0x2016},  // U+2225 PARALLEL TO, JIS's DOUBLE VERTICAL LINE
        {0x21, 0x5D, 0x2212},  // U+FF0D FULLWIDTH HYPHEN-MINUS, JIS's MINUS SIGN
        {0x21, 0x71, 0x00A2},  // U+FFE0 FULLWIDTH CENT SIGN
        {0x21, 0x72, 0x00A3},  // U+FFE1 FULLWIDTH POUND SIGN
        {0x22, 0x4C, 0x00AC},  // U+FFE2 FULLWIDTH NOT SIGN
        {0, 0x5C, 0x00A5},     // REVERSE SOLIDUS, JIS X 0201's YEN SIGN
        {0, 0x7E, 0x203E},     // TILDE, JIS X 0201's OVERLINE
    };
    for (const OtherForm& form : forms)
        if (form.j1 == code.j1 && form.j2 == code.j2) return form.unit;
    return -1;
}
