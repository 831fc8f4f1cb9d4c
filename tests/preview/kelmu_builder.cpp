/*
 * Lays out cells of 32 bytes in a byte buffer and writes the buffer to disk.
 */
#include "kelmu_builder.h"

#include <fstream>

void put_cell(std::vector<std::uint8_t>& file, int cell, int advance,
              const std::vector<RowWord>& rows)
{
    // Checking the cell's last byte with at() makes a cell that does not fit throw before anything
    // is written.
    std::uint8_t* bytes = &file.at(static_cast<std::size_t>(cell) * 32 + 31) - 31;
    bytes[0] = static_cast<std::uint8_t>(advance);
    for (const RowWord& row : rows) {
        bytes[2 + 2 * row.row] = static_cast<std::uint8_t>(row.word & 0xFF);
        bytes[3 + 2 * row.row] = static_cast<std::uint8_t>(row.word >> 8);
    }
}

int a_cell_of(int code)
{
    // The second range follows the 96 codes of the first: 0xDF gives 96 + 62 = 158.
    return code < 0x80 ? code - 0x20 : 96 + code - 0xA1;
}

int j_cell_of(int j1, int j2)
{
    return (j1 - 0x21) * 94 + (j2 - 0x21);
}

void write_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}
