// A build without FreeType: it draws no outlines, and says so wherever it
// is asked to.
#include "outline/freetype_face.h"

namespace {

[[noreturn]] void no_outlines()
{
    fail("this build draws no outlines (built without FreeType; install libfreetype-dev and build again)");
}

}  // namespace

struct OutlineFace {};

void OutlineFaceCloser::operator()(OutlineFace* face) const
{
    delete face;
}

bool draws_outlines()
{
    return false;
}

void require_outline_drawing()
{
    no_outlines();
}

std::string outline_engine_line()
{
    return "built without FreeType";
}

const char* freetype_error_words(int)
{
    return nullptr;
}

OwnedFace open_outline_face(const FontImage&, int)
{
    no_outlines();
}

SizeLine set_pixel_size(OutlineFace&, int)
{
    no_outlines();
}

DrawnGlyph draw_glyph(OutlineFace&, GlyphId, int, OutlineHinting)
{
    no_outlines();
}
