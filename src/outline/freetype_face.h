#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "font_image.h"
#include "glyph_id.h"

// How outlines are hinted as they are drawn: by the font's own hints, by
// FreeType's auto-hinter, or not at all.
enum class OutlineHinting { font, autohint, none };

// Whether this build draws outlines.
bool draws_outlines();

// Ends the run where it does not.
void require_outline_drawing();

// The line --version gives the drawing: "FreeType 2.12.1", the version the
// run uses, or "built without FreeType".
std::string outline_engine_line();

// FreeType's words for one of its errors: its own table, since a FreeType
// built without error strings (Debian's) gives none; null for an error it
// does not list.
const char* freetype_error_words(int error);

// A FreeType library of its own and one face on it: made, used and freed by
// one thread, so that nothing of FreeType is shared between threads.
struct OutlineFace;
struct OutlineFaceCloser {
    void operator()(OutlineFace* face) const;
};
using OwnedFace = std::unique_ptr<OutlineFace, OutlineFaceCloser>;

// Face index of the font's bytes, which must outlive it; ends through fail
// in FreeType's words.
OwnedFace open_outline_face(const FontImage& font, int index);

// The line FreeType rounds for a size: the rows above the baseline and the
// (negative) rows below it.
struct SizeLine {
    int ascent;
    int descent;
};

// Sets the face to size pixels per em; ends through fail.
SizeLine set_pixel_size(OutlineFace& face, int size);

// A glyph as FreeType draws it in one bit a pixel: its box (bitmap_left,
// bitmap_top, width, rows), its advance in whole pixels, and its rows, the
// leftmost pixel in each byte's top bit, row r at bits + r * pitch. The rows
// stay valid until the face draws again.
struct DrawnGlyph {
    int left;
    int top;
    int width;
    int rows;
    int advance;
    const std::uint8_t* bits;
    std::ptrdiff_t pitch;
};

// Draws glyph on the face, set to size; ends through fail naming the glyph,
// the size and FreeType's error.
DrawnGlyph draw_glyph(OutlineFace& face, GlyphId glyph, int size, OutlineHinting hinting);
