#include "cells/code_order.h"

#include <array>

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

int other_form_unit(int unit)
{
    switch (unit) {
    case 0xFF5E: return 0x301C;  // FULLWIDTH TILDE, JIS's WAVE DASH
    case 0x2225: return 0x2016;  // PARALLEL TO, JIS's DOUBLE VERTICAL LINE
    case 0xFF0D: return 0x2212;  // FULLWIDTH HYPHEN-MINUS, JIS's MINUS SIGN
    case 0xFFE0: return 0x00A2;  // FULLWIDTH CENT SIGN
    case 0xFFE1: return 0x00A3;  // FULLWIDTH POUND SIGN
    case 0xFFE2: return 0x00AC;  // FULLWIDTH NOT SIGN
    case 0x005C: return 0x00A5;  // REVERSE SOLIDUS, JIS X 0201's YEN SIGN
    case 0x007E: return 0x203E;  // TILDE, JIS X 0201's OVERLINE
    default: return -1;
    }
}

namespace {

// JIS X 0208 has rows 1-8 and 16-84; code page 932 fills rows 13 and 89-92
// with extensions of its own.
bool is_jis_x0208_row(int j1) { return (j1 >= 0x21 && j1 <= 0x28) || (j1 >= 0x30 && j1 <= 0x74); }

std::array<std::int16_t, j_file_cells> derive_twins()
{
    std::array<std::int16_t, j_file_cells> twins;
    twins.fill(-1);
    std::array<std::int32_t, 0x10000> jis_code_of_unit;
    jis_code_of_unit.fill(-1);
    for (int n = a_file_cells; n < strike_cells; ++n) {
        const CellCode c = code_of_cell(n);
        const int unit = cp932_unit_of(c);
        if (unit >= 0 && is_jis_x0208_row(c.j1) && jis_code_of_unit[unit] < 0) jis_code_of_unit[unit] = c.j1 << 8 | c.j2;
    }
    for (int n = a_file_cells; n < strike_cells; ++n) {
        const CellCode c = code_of_cell(n);
        const int unit = cp932_unit_of(c);
        if (unit >= 0 && !is_jis_x0208_row(c.j1) && jis_code_of_unit[unit] >= 0)
            twins[n - a_file_cells] = static_cast<std::int16_t>(jis_code_of_unit[unit]);
    }
    return twins;
}

}  // namespace

int jis_x0208_twin_of(CellCode cell)
{
    static const std::array<std::int16_t, j_file_cells> twins = derive_twins();
    if (cell.j1 < 0x21 || cell.j1 > 0x7E || cell.j2 < 0x21 || cell.j2 > 0x7E) return -1;
    return twins[std::size_t((cell.j1 - 0x21) * jis_grid_side + (cell.j2 - 0x21))];
}
