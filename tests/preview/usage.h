/*
 * Holds the kelmu2png usage texts as fixed strings: a short form that misuse() completes with one
 * fault, and the full help text. The two synopsis lines are spelled out in both usage_lines and
 * usage, neither built from the other, so a change to the synopsis has to be made twice.
 */
#pragma once

#include <string>

// The two lines of a malformed command line, and the fault's line after them.
inline const std::string usage_lines =
    "Usage: kelmu2png [--scale N] FILE.bin...\n"
    "       kelmu2png [--scale N] -o OUT.png FILE.bin\n";
// Pass the fault bare, since the indent, the semicolon and the line end are added here: misuse("no
// input") ends in "  no input; kelmu2png --help lists the options".
inline std::string misuse(const std::string& fault)
{
    return usage_lines + "  " + fault + "; kelmu2png --help lists the options\n";
}

// The usage text as the manual page and the README give it.
inline const std::string usage =
    "Usage: kelmu2png [--scale N] FILE.bin...\n"
    "       kelmu2png [--scale N] -o OUT.png FILE.bin\n"
    "\n"
    "Draws the cells of each kelmu A file (5088 bytes; 16 cells a row in code\n"
    "order, 0x20..0x7F then 0xA1..0xDF) or J file (282752 bytes; the 94 x 94\n"
    "grid, row j1, column j2) as a PNG: FILE.bin goes to FILE.png. An existing\n"
    "file is replaced only if it is a PNG image, and nothing is written unless\n"
    "every input can be read and every output replaced.\n"
    "\n"
    "  -o, --output OUT.png  write the one input's image to OUT.png\n"
    "  --scale N             draw each pixel as N x N, N from 1 to 8 (default 2)\n"
    "  -h, --help            print this text\n"
    "  -V, --version         print the version\n"
    "  --                    end of options: a file named -x is then just -x\n"
    "\n"
    "Colours: set pixels #000000; the advance columns #DDEEFF; the rest of\n"
    "a cell #FFFFFF; the 1-pixel grid lines and the unused slot #999999.\n";
