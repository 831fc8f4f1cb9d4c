#pragma once

#include <span>
#include <string>

#include "font_image.h"
#include "outline/outline_font.h"
#include "pipeline/font_out.h"

// One kind of font the tool reads: how its bytes are told, which front end
// reads them, and how the kind is named where the kinds are listed (--help,
// the refusal of a file of no kind), and, for a kind that can carry
// outlines, how they are drawn at the sizes -s names (null for the others).
// Adding a kind is a folder and a row.
struct FontKindRow {
    const char* name;
    bool (*recognise)(const FontImage& font);
    ReadFonts read;
    void (*draw)(const FontImage& font, const OutlineRequest& request, const FontOut& out);
};

// Every kind, in the order they are listed.
std::span<const FontKindRow> font_kinds();

// The row whose recogniser takes the bytes, or null.
const FontKindRow* find_font_kind(const FontImage& font);

// "A, B, C": the kinds' names, for messages and help.
std::string font_kind_names();
