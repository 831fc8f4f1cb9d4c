#include "cells/cell_file.h"

#include <cerrno>
#include <cstring>

#include "fail.h"

CellFile open_cell_file(const CellSink& sink, const char* name, std::size_t size)
{
    if (sink.memory) {
        sink.memory->push_back({name, {}, 0, {}});
        return {nullptr, &sink.memory->back(), sink.count_only, name, size, 0};
    }
    std::string path = sink.folder.empty() ? std::string(name) : sink.folder + "/" + name;
    FileHandle file(std::fopen(path.c_str(), "wb"));
    if (!file) fail("fopen: %s: %s", path.c_str(), std::strerror(open_error(path.c_str(), errno)));
    // Cells go out straight from the strike: no buffer of the stream's own.
    std::setvbuf(file.get(), nullptr, _IONBF, 0);
    return {std::move(file), nullptr, false, std::move(path), size, 0};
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
    const int write_error = errno;
    if (!file.file) return;
    errno = 0;
    const bool closed = std::fclose(file.file.release()) == 0;
    if (!flushed) fail_writing("fclose", file, write_error);
    if (!closed) fail_writing("fclose", file, errno);
}

void abandon_cell_file(CellFile& file, std::span<const std::uint8_t> rest)
{
    put(file, rest);
}
