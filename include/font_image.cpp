/*
 * Tells by device and inode whether a name leads to the mapped font, and copies a font into memory
 * that no file backs.
 */
#include "font_image.h"

#include <sys/stat.h>

#include <algorithm>

bool names_mapped_file(const FontImage& font, const char* name)
{
#ifdef _WIN32
    (void)font;
    (void)name;
    return false;  // never mapped
#else
    struct stat status;
    return font.mapped_file && stat(name, &status) == 0 &&
           static_cast<std::uint64_t>(status.st_dev) == font.mapped_file->device &&
           static_cast<std::uint64_t>(status.st_ino) == font.mapped_file->inode;
#endif
}

FontImage copied_font_image(const FontImage& font)
{
    // Left uninitialised: the copy fills it.
    std::shared_ptr<std::uint8_t[]> buffer(new std::uint8_t[font.bytes.size()]);
    std::copy(font.bytes.begin(), font.bytes.end(), buffer.get());
    // Braced initialisers run left to right, so the span takes its pointer before the move empties
    // buffer.
    return {{buffer.get(), font.bytes.size()}, std::move(buffer), std::nullopt};
}
