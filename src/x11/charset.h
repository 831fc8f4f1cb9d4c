#pragma once

#include <string>

#include "cells/code_order.h"
#include "x11/x11_font.h"

// How a charset's codes stand for the cells.
enum class CharsetRule {
    jis_x0208,   // J file by JIS X 0208 row and column, A file blank
    jis_x0201,   // A file by byte, J file blank
    unicode,     // both through code page 932's UTF-16 unit
};

struct Charset {
    std::string name;      // as the font gives it
    CharsetRule rule;
    int last_code;         // the unicode rule's highest code
};

// The charset the font's FONT name ends in when it is an XLFD name, else
// CHARSET_REGISTRY-CHARSET_ENCODING; ends through fail for a charset the
// tool does not convert.
Charset charset_of(const X11Properties& properties);

// The font's code for the cell, or -1 where the cell stays blank.
int font_code_of(const Charset& charset, CellCode cell);
