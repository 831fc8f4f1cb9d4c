#include "driver/font_image_file.h"

#include <sys/stat.h>
#include <sys/types.h>
#ifndef _WIN32
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <memory>
#include <new>

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// The open file's size and whether it is a directory.
bool file_status(std::FILE* file, const char* path, std::uint64_t& size, bool& is_directory)
{
#ifdef _WIN32
    (void)file;
    struct _stat64i32 status;
    if (_stat64i32(path, &status) != 0) return false;
    is_directory = (status.st_mode & _S_IFDIR) != 0;
#else
    (void)path;
    struct stat status;
    if (fstat(fileno(file), &status) != 0) return false;
    is_directory = S_ISDIR(status.st_mode);
#endif
    if (status.st_size < 0) return false;
    size = static_cast<std::uint64_t>(status.st_size);
    return true;
}

#ifndef _WIN32
// A mapped file cut short by another program while the run reads it raises
// SIGBUS at the first page past its new end: it ends as a failed read would.
void on_bus_error(int)
{
    static const char line[] = "  Error: fread\n";
    ssize_t ignored = write(2, line, sizeof line - 1);
    (void)ignored;
    _exit(1);
}

// The file's pages themselves, shared with the system's cache: nothing is
// copied, and a font of megabytes costs no fresh memory. Empty where the
// file cannot be mapped, and it is read instead.
FontImage map_file(std::FILE* file, std::size_t size)
{
    void* pages = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fileno(file), 0);
    if (pages == MAP_FAILED) return {};
    std::shared_ptr<const void> storage;
    try {
        storage.reset(pages, [size](const void* p) { munmap(const_cast<void*>(p), size); });
    } catch (const std::bad_alloc&) {
        munmap(pages, size);  // reset frees nothing of its own when it throws
        fail("malloc");
    }
    struct sigaction bus_error {};
    bus_error.sa_handler = on_bus_error;
    sigemptyset(&bus_error.sa_mask);
    sigaction(SIGBUS, &bus_error, nullptr);
    return {{static_cast<const std::uint8_t*>(pages), size}, std::move(storage)};
}
#endif

}  // namespace

FontImage load_font_image(const char* path)
{
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path, "rb"));
    if (!file) fail("cannot open '%s'", path);

    std::uint64_t size = 0;
    bool is_directory = false;
    if (!file_status(file.get(), path, size, is_directory)) fail("stat");
    // Some C libraries open a directory for reading; it is no font file.
    if (is_directory) fail("cannot open '%s'", path);
    if (size == 0) return {};
    if (size > std::size_t(-1)) fail("malloc");
    const auto wanted = static_cast<std::size_t>(size);

#ifndef _WIN32
    if (FontImage mapped = map_file(file.get(), wanted); !mapped.bytes.empty()) return mapped;
#endif
    std::shared_ptr<std::uint8_t[]> buffer;
    try {
        buffer.reset(new std::uint8_t[wanted]);  // left uninitialised: the file fills it
    } catch (const std::bad_alloc&) {
        fail("malloc");
    }
    if (std::fread(buffer.get(), 1, wanted, file.get()) != wanted) fail("fread");
    return {{buffer.get(), wanted}, std::move(buffer)};
}
