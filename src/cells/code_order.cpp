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
