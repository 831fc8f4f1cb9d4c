#include "driver/font_image_file.h"

#include <sys/stat.h>
#include <sys/types.h>
#ifdef __linux__
#include <sys/mman.h>
#endif

#include <cstdio>
#include <memory>
#include <new>

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// The file's size and whether it is a directory; the same call on every
// platform the size is taken from.
bool file_status(const char* path, std::uint64_t& size, bool& is_directory)
{
#ifdef _WIN32
    struct _stat64i32 status;
    if (_stat64i32(path, &status) != 0) return false;
    is_directory = (status.st_mode & _S_IFDIR) != 0;
#else
    struct stat status;
    if (stat(path, &status) != 0) return false;
    is_directory = S_ISDIR(status.st_mode);
#endif
    if (status.st_size < 0) return false;
    size = static_cast<std::uint64_t>(status.st_size);
    return true;
}

}  // namespace

void advise_large_buffer(void* p, std::size_t bytes)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    // Only advice: without huge pages the buffer works the same.
    madvise(p, bytes, MADV_HUGEPAGE);
#else
    (void)p;
    (void)bytes;
#endif
}

FontImage load_font_image(const char* path)
{
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path, "rb"));
    if (!file) fail("cannot open '%s'", path);

    std::uint64_t size = 0;
    bool is_directory = false;
    if (!file_status(path, size, is_directory)) fail("stat");
    // Some C libraries open a directory for reading; it is no font file.
    if (is_directory) fail("cannot open '%s'", path);

    FontImage font;
    if (size > font.bytes.max_size()) fail("malloc");
    try {
        font.bytes.resize(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
        fail("malloc");
    }
    const std::size_t wanted = font.bytes.size();
    if (std::fread(font.bytes.data(), 1, wanted, file.get()) != wanted) fail("fread");
    return font;
}
