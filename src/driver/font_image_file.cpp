#include "driver/font_image_file.h"

#include <sys/stat.h>
#include <sys/types.h>
#ifndef _WIN32
#include <dirent.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <atomic>
#include <cstdio>
#include <memory>
#include <new>
#include <string>

#include "file_closer.h"

// Under AddressSanitizer the file is read into a buffer of its own size, so
// that a read past its end is caught rather than met by the rest of the last
// page of a mapping.
#if defined(_WIN32) || defined(__SANITIZE_ADDRESS__)
#define KELMU_MAP_FONT_FILE 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KELMU_MAP_FONT_FILE 0
#endif
#endif
#ifndef KELMU_MAP_FONT_FILE
#define KELMU_MAP_FONT_FILE 1
#endif

namespace {

// The open file's size, whether it is a directory, and which file it is.
bool file_status(std::FILE* file, const char* path, std::uint64_t& size, bool& is_directory, FileIdentity& identity)
{
#ifdef _WIN32
    (void)file;
    (void)identity;
    struct _stat64i32 status;
    if (_stat64i32(path, &status) != 0) return false;
    is_directory = (status.st_mode & _S_IFDIR) != 0;
#else
    (void)path;
    struct stat status;
    if (fstat(fileno(file), &status) != 0) return false;
    is_directory = S_ISDIR(status.st_mode);
    identity = {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
#endif
    if (status.st_size < 0) return false;
    size = static_cast<std::uint64_t>(status.st_size);
    return true;
}

#if KELMU_MAP_FONT_FILE
// A mapped file cut short by another program while the run reads it raises
// SIGBUS at the first page past its new end: it ends as a failed read would.
// Each thread that meets the cut raises it; one line is said.
std::atomic_flag bus_error_said = ATOMIC_FLAG_INIT;

void on_bus_error(int)
{
    if (bus_error_said.test_and_set()) {
        for (;;) pause();  // until the first ends the process
    }
    static const char line[] = "  Error: fread\n";
    ssize_t ignored = write(2, line, sizeof line - 1);
    (void)ignored;
    _exit(1);
}

// The file's pages themselves, shared with the system's cache: nothing is
// copied, and a font of megabytes costs no fresh memory. Empty where the
// file cannot be mapped, and it is read instead.
FontImage map_file(std::FILE* file, std::size_t size, const FileIdentity& identity)
{
    void* pages = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fileno(file), 0);
    if (pages == MAP_FAILED) return {};
    // Should the owner's own allocation fail, it unmaps the pages itself.
    std::shared_ptr<const void> storage(pages, [size](const void* p) { munmap(const_cast<void*>(p), size); });
    struct sigaction bus_error {};
    bus_error.sa_handler = on_bus_error;
    sigemptyset(&bus_error.sa_mask);
    sigaction(SIGBUS, &bus_error, nullptr);
    return {{static_cast<const std::uint8_t*>(pages), size}, std::move(storage), identity};
}
#endif

// Left uninitialised: the file fills it.
std::shared_ptr<std::uint8_t[]> new_buffer(std::size_t size)
{
    return std::shared_ptr<std::uint8_t[]>(new std::uint8_t[size]);
}

}  // namespace

FontImage load_font_image(const char* path)
{
    FileHandle file(std::fopen(path, "rb"));
    if (!file) fail("cannot open '%s': %s", path, std::strerror(open_error(path, errno)));

    std::uint64_t size = 0;
    bool is_directory = false;
    FileIdentity identity{};
    if (!file_status(file.get(), path, size, is_directory, identity)) fail("stat: %s: %s", path, std::strerror(errno));
    // Some C libraries open a directory for reading; it is no font file.
    if (is_directory) fail("cannot open '%s': %s", path, std::strerror(EISDIR));
    if (size == 0) return {};
    if (size > std::size_t(-1)) fail("malloc");
    const auto wanted = static_cast<std::size_t>(size);

#if KELMU_MAP_FONT_FILE
    if (FontImage mapped = map_file(file.get(), wanted, identity); !mapped.bytes.empty()) return mapped;
#endif
    std::shared_ptr<std::uint8_t[]> buffer = new_buffer(wanted);
    if (std::fread(buffer.get(), 1, wanted, file.get()) != wanted)
        fail("fread: %s: %s", path, std::ferror(file.get()) ? std::strerror(errno) : "the file ended before its size");
    return {{buffer.get(), wanted}, std::move(buffer), std::nullopt};
}

bool folder_may_hold_font(const FontImage& font, const std::string& folder)
{
#ifdef _WIN32
    (void)font;
    (void)folder;
    return false;  // never mapped
#else
    if (!font.mapped_file) return false;
    const std::string dir = folder.empty() ? "." : folder;
    DIR* listing = opendir(dir.c_str());
    // A folder that cannot be listed is met again when its files are opened.
    if (!listing) return false;
    bool found = false;
    while (const dirent* entry = readdir(listing)) {
        // Every cell file's name ends so; a link to the font by any other
        // name is never opened for writing.
        const std::size_t length = std::strlen(entry->d_name);
        if (length < 5) continue;
        const char* tail = entry->d_name + length - 5;
        if (std::strcmp(tail, "A.bin") != 0 && std::strcmp(tail, "J.bin") != 0) continue;
        if (names_mapped_file(font, (dir + "/" + entry->d_name).c_str())) {
            found = true;
            break;
        }
    }
    closedir(listing);
    return found;
#endif
}
