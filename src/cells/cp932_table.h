#pragma once
#include <cstdint>
// The UTF-16 unit that code page 932 assigns to a code, or -1 where it assigns none.
int cp932_single_to_utf16(std::uint8_t byte);                       // a single-byte code
int cp932_double_to_utf16(std::uint8_t lead, std::uint8_t trail);    // a lead and trail byte
