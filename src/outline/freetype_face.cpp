#include "outline/freetype_face.h"

#include <cstdio>
#include <string>

#include <ft2build.h>
#include FT_FREETYPE_H

#ifdef KELMU_FREETYPE_AT_FIRST_USE
#include <dlfcn.h>
#endif

namespace {

// The FreeType calls of this file. Debian's FreeType is loaded when a run
// first draws or names it: linked, it and the libraries it needs would be
// loaded at every start, a third of the start-up of a run of a bitmap font.
// The builds that link FreeType's own static build call it directly.
struct FreeTypeCalls {
    decltype(&::FT_Init_FreeType) init;
    decltype(&::FT_Done_FreeType) done;
    decltype(&::FT_Library_Version) version;
    decltype(&::FT_New_Memory_Face) new_memory_face;
    decltype(&::FT_Done_Face) done_face;
    decltype(&::FT_Set_Pixel_Sizes) set_pixel_sizes;
    decltype(&::FT_Load_Glyph) load_glyph;
    decltype(&::FT_Render_Glyph) render_glyph;
    const char* missing;  // why it could not be loaded, or null
};

#ifdef KELMU_FREETYPE_AT_FIRST_USE
template <typename Call>
bool find_call(void* library, const char* name, Call& call)
{
    call = reinterpret_cast<Call>(dlsym(library, name));
    return call != nullptr;
}

FreeTypeCalls load_freetype()
{
    FreeTypeCalls calls{};
    void* library = dlopen("libfreetype.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        calls.missing = "libfreetype.so.6 cannot be loaded (install libfreetype6)";
        return calls;
    }
    if (!find_call(library, "FT_Init_FreeType", calls.init) || !find_call(library, "FT_Done_FreeType", calls.done) ||
        !find_call(library, "FT_Library_Version", calls.version) ||
        !find_call(library, "FT_New_Memory_Face", calls.new_memory_face) ||
        !find_call(library, "FT_Done_Face", calls.done_face) ||
        !find_call(library, "FT_Set_Pixel_Sizes", calls.set_pixel_sizes) ||
        !find_call(library, "FT_Load_Glyph", calls.load_glyph) ||
        !find_call(library, "FT_Render_Glyph", calls.render_glyph))
        calls.missing = "libfreetype.so.6 lacks a function the converter calls";
    return calls;
}
#else
FreeTypeCalls load_freetype()
{
    return {&::FT_Init_FreeType, &::FT_Done_FreeType, &::FT_Library_Version, &::FT_New_Memory_Face, &::FT_Done_Face,
            &::FT_Set_Pixel_Sizes, &::FT_Load_Glyph, &::FT_Render_Glyph, nullptr};
}
#endif

// Loaded once, by whichever thread asks first.
const FreeTypeCalls& freetype_calls()
{
    static const FreeTypeCalls calls = load_freetype();
    return calls;
}

// Where FreeType cannot be loaded, the run ends where it is first needed.
const FreeTypeCalls& ft()
{
    const FreeTypeCalls& calls = freetype_calls();
    if (calls.missing) fail("FreeType cannot be used: %s.", calls.missing);
    return calls;
}

struct ErrorWords {
    int error;
    const char* words;
};

// FreeType's own list of its errors, as fterrors.h offers it for a table.
#undef FTERRORS_H_
#define FT_ERRORDEF(e, v, s) {v, s},
#define FT_ERROR_START_LIST {
#define FT_ERROR_END_LIST };
constexpr ErrorWords error_table[] =
#include FT_ERRORS_H

// "unknown file format (FreeType error 0x02)"
std::string error_text(FT_Error error)
{
    const char* words = freetype_error_words(error);
    char number[32];
    std::snprintf(number, sizeof number, "(FreeType error 0x%02X)", static_cast<unsigned>(error));
    return std::string(words ? words : "unknown error") + " " + number;
}

struct LibraryCloser {
    void operator()(FT_Library library) const { ft().done(library); }
};
struct FaceCloser {
    void operator()(FT_Face face) const { ft().done_face(face); }
};

// A glyph's box at 64 pixels per em spans some hundred pixels; FreeType
// itself draws up to 32767.
constexpr unsigned max_box_pixels = 4096;

FT_Int32 load_flags(OutlineHinting hinting)
{
    switch (hinting) {
    case OutlineHinting::font:
        return FT_LOAD_RENDER | FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_MONO;
    case OutlineHinting::autohint:
        return FT_LOAD_RENDER | FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_MONO | FT_LOAD_FORCE_AUTOHINT;
    case OutlineHinting::none:
        break;
    }
    return FT_LOAD_RENDER | FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING | FT_LOAD_MONOCHROME;
}

}  // namespace

// The face is freed before the library it was made on.
struct OutlineFace {
    std::unique_ptr<FT_LibraryRec_, LibraryCloser> library;
    std::unique_ptr<FT_FaceRec_, FaceCloser> face;
};

void OutlineFaceCloser::operator()(OutlineFace* face) const
{
    delete face;
}

bool draws_outlines()
{
    return true;
}

void require_outline_drawing() {}

const char* freetype_error_words(int error)
{
    for (const ErrorWords& row : error_table)
        if (row.error == FT_ERROR_BASE(error)) return row.words;
    return nullptr;
}

std::string outline_engine_line()
{
    if (const char* missing = freetype_calls().missing) return std::string("FreeType (") + missing + ")";
    FT_Library library = nullptr;
    if (ft().init(&library) != 0) return "FreeType (it does not start)";
    FT_Int major = 0, minor = 0, patch = 0;
    ft().version(library, &major, &minor, &patch);
    ft().done(library);
    return "FreeType " + std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
}

OwnedFace open_outline_face(const FontImage& font, int index)
{
    OwnedFace owned(new OutlineFace);
    FT_Library library = nullptr;
    if (const FT_Error error = ft().init(&library))
        fail("FreeType does not start: %s.", error_text(error).c_str());
    owned->library.reset(library);
    FT_Face face = nullptr;
    if (const FT_Error error = ft().new_memory_face(library, font.bytes.data(), static_cast<FT_Long>(font.bytes.size()),
                                                  index, &face))
        fail("FreeType cannot open this font: %s.", error_text(error).c_str());
    owned->face.reset(face);
    return owned;
}

SizeLine set_pixel_size(OutlineFace& face, int size)
{
    if (const FT_Error error = ft().set_pixel_sizes(face.face.get(), 0, static_cast<FT_UInt>(size)))
        fail("FreeType cannot set the size of %d pixels: %s.", size, error_text(error).c_str());
    const FT_Size_Metrics& metrics = face.face->size->metrics;
    return {static_cast<int>(metrics.ascender >> 6), static_cast<int>(metrics.descender >> 6)};
}

DrawnGlyph draw_glyph(OutlineFace& face, GlyphId glyph, int size, OutlineHinting hinting)
{
    FT_Face f = face.face.get();
    // Loaded, then rendered as FT_Load_Glyph would render it with
    // FT_LOAD_RENDER, once FreeType's box for the bitmap is known: a damaged
    // outline may span thousands of pixels, and its bitmap megabytes.
    const FT_Int32 flags = load_flags(hinting);
    if (const FT_Error error = ft().load_glyph(f, static_cast<FT_UInt>(glyph), flags & ~FT_LOAD_RENDER))
        fail("glyph %d cannot be drawn at %d pixels: %s.", glyph, size, error_text(error).c_str());
    const FT_GlyphSlot slot = f->glyph;
    if (slot->bitmap.width > max_box_pixels || slot->bitmap.rows > max_box_pixels)
        fail("glyph %d cannot be drawn at %d pixels: its box of %u x %u pixels is larger than %u.", glyph, size,
             slot->bitmap.width, slot->bitmap.rows, max_box_pixels);
    FT_Render_Mode mode = static_cast<FT_Render_Mode>(FT_LOAD_TARGET_MODE(flags));
    if (mode == FT_RENDER_MODE_NORMAL && (flags & FT_LOAD_MONOCHROME)) mode = FT_RENDER_MODE_MONO;
    if (slot->format != FT_GLYPH_FORMAT_BITMAP)
        if (const FT_Error error = ft().render_glyph(slot, mode))
            fail("glyph %d cannot be drawn at %d pixels: %s.", glyph, size, error_text(error).c_str());
    const FT_Bitmap& bitmap = slot->bitmap;
    DrawnGlyph drawn{};
    drawn.advance = static_cast<int>((slot->advance.x + 32) >> 6);
    if (bitmap.width == 0 || bitmap.rows == 0) return drawn;
    if (bitmap.pixel_mode != FT_PIXEL_MODE_MONO)
        fail("glyph %d cannot be drawn at %d pixels: FreeType gave pixel mode %d, not one bit a pixel.", glyph, size,
             static_cast<int>(bitmap.pixel_mode));
    drawn.left = slot->bitmap_left;
    drawn.top = slot->bitmap_top;
    drawn.width = static_cast<int>(bitmap.width);
    drawn.rows = static_cast<int>(bitmap.rows);
    drawn.pitch = bitmap.pitch;
    // A bitmap that flows up starts its top row at its last pitch.
    drawn.bits = bitmap.pitch >= 0 ? bitmap.buffer
                                   : bitmap.buffer - std::ptrdiff_t(bitmap.rows - 1) * bitmap.pitch;
    return drawn;
}
