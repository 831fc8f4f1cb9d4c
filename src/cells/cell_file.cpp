#include "cells/cell_file.h"

#include "fail.h"

CellFile open_cell_file(const CellSink& sink, const char* name)
{
    if (sink.memory) {
        sink.memory->push_back({name, {}});
        return {nullptr, &sink.memory->back()};
    }
    const std::string path = sink.folder.empty() ? std::string(name) : sink.folder + "/" + name;
    FileHandle file(std::fopen(path.c_str(), "wb"));
    if (!file) fail("fopen");
    // Cells go out straight from the strike: no buffer of the stream's own.
    std::setvbuf(file.get(), nullptr, _IONBF, 0);
    return {std::move(file), nullptr};
}

namespace {

bool put(CellFile& file, std::span<const std::uint8_t> bytes)
{
    if (bytes.empty()) return true;
    if (file.memory) {
        file.memory->bytes.insert(file.memory->bytes.end(), bytes.begin(), bytes.end());
        return true;
    }
    return std::fwrite(bytes.data(), 1, bytes.size(), file.file.get()) == bytes.size();
}

}  // namespace

void write_cell_bytes(CellFile& file, std::span<const std::uint8_t> bytes)
{
    if (!put(file, bytes)) fail("fwrite");
}

void close_cell_file(CellFile& file, std::span<const std::uint8_t> rest)
{
    const bool flushed = put(file, rest);
    if (file.file && (std::fclose(file.file.release()) != 0 || !flushed)) fail("fclose");
}

void abandon_cell_file(CellFile& file, std::span<const std::uint8_t> rest)
{
    put(file, rest);
}
