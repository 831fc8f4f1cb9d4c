#include "cells/cell_file.h"

#include <cerrno>
#include <cstring>

#include "fail.h"

namespace {

// The name as the folder tells names apart: Windows' folders take a name
// in either case as the same file. A prefix is ASCII alone.
std::string name_key(const char* name)
{
    std::string key = name;
#ifdef _WIN32
    for (char& c : key)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
#endif
    return key;
}

}  // namespace

CellFile open_cell_file(const CellSink& sink, const char* name, std::size_t size)
{
    // A name not opened before that is already there was there before the
    // run; a device written through a name (/dev/full, a console) is no file
    // replaced.
    const bool this_run = !sink.opened->insert(name_key(name)).second;
    if (sink.memory) {
        sink.memory->push_back({name, {}, 0, {}});
        return {nullptr, &sink.memory->back(), sink.count_only, name, size, 0,
                this_run ? Replaced::this_run : Replaced::nothing};
    }
    std::string path = sink.folder.empty() ? std::string(name) : sink.folder + "/" + name;
    Replaced replaced = this_run ? Replaced::this_run : Replaced::nothing;
    struct stat status;
    if (!this_run && stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode)) replaced = Replaced::existing;
    FileHandle file(std::fopen(path.c_str(), "wb"));
    if (!file) fail("fopen: %s: %s", path.c_str(), std::strerror(open_error(path.c_str(), errno)));
    // Cells go out straight from the strike: no buffer of the stream's own.
    std::setvbuf(file.get(), nullptr, _IONBF, 0);
    return {std::move(file), nullptr, false, std::move(path), size, 0, replaced};
}

const char* replaced_note(Replaced replaced)
{
    switch (replaced) {
    case Replaced::existing:
        return "  (replaced an existing file)";
    case Replaced::this_run:
        return "  (replaced a file this run wrote)";
    case Replaced::nothing:
        break;
    }
    return "";
}

namespace {

// Whether all the bytes went out; the reason is left in errno when not.
bool put(CellFile& file, std::span<const std::uint8_t> bytes)
{
    if (bytes.empty()) return true;
    if (file.memory) {
        file.memory->size += bytes.size();
        if (!file.count_only) file.memory->bytes.insert(file.memory->bytes.end(), bytes.begin(), bytes.end());
        file.written += bytes.size();
        return true;
    }
    // Cleared so that a short write giving no reason leaves 0, which fail_writing words for
    // itself.
    errno = 0;
    const std::size_t sent = std::fwrite(bytes.data(), 1, bytes.size(), file.file.get());
    file.written += sent;
    return sent == bytes.size();
}

[[noreturn]] void fail_writing(const char* call, const CellFile& file, int error)
{
    fail("%s: %s: %s (%llu of %llu bytes written)", call, file.path.c_str(),
         error != 0 ? std::strerror(error) : "the device took no more", static_cast<unsigned long long>(file.written),
         static_cast<unsigned long long>(file.size));
}

}  // namespace

void write_cell_bytes(CellFile& file, std::span<const std::uint8_t> bytes)
{
    if (!put(file, bytes)) fail_writing("fwrite", file, errno);
}

void close_cell_file(CellFile& file, std::span<const std::uint8_t> rest)
{
    const bool flushed = put(file, rest);
    // Saved before fclose can overwrite it.
    const int write_error = errno;
    if (!file.file) return;
    errno = 0;
    // release gives up ownership first, so a throw below cannot close the stream twice.
    const bool closed = std::fclose(file.file.release()) == 0;
    if (!flushed) fail_writing("fclose", file, write_error);
    if (!closed) fail_writing("fclose", file, errno);
}

void abandon_cell_file(CellFile& file, std::span<const std::uint8_t> rest)
{
    // The stream stays open here; its handle closes it when the CellFile is destroyed.
    put(file, rest);
}
