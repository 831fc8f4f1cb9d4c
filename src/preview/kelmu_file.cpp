/*
 * Loads a cell file whole and tells its kind from its length alone; the contents are not examined.
 */
#include "kelmu_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cell_layout.h"
#include "file_closer.h"
#include "preview_error.h"

namespace {

// Takes errno by value, so building the message cannot change the code it reports.
PreviewError read_error(const std::string& path, int error)
{
    return PreviewError("Cannot read " + path + ": " + std::strerror(error) + ".");
}

}  // namespace

KelmuFile read_kelmu_file(const std::string& path)
{
    const FileHandle file(std::fopen(path.c_str(), "rb"));
    if (!file) throw read_error(path, errno);

    constexpr std::size_t largest = j_file_bytes;
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint8_t> chunk(1 << 16);
    // Counts past the largest accepted size so the message can give the real
    // size without holding an arbitrarily large file in memory.
    std::uint64_t total = 0;
    std::size_t got = 0;
    // Once the total passes largest, bytes stops growing and is incomplete. That does no harm as
    // long as an A file is no larger than a J file: such a total matches neither size and ends in
    // the throw.
    while ((got = std::fread(chunk.data(), 1, chunk.size(), file.get())) > 0) {
        if (total + got <= largest) bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + got);
        total += got;
    }
    // fread gives 0 both at the end and on an error; without this a broken read would be judged by
    // its length.
    if (std::ferror(file.get())) throw read_error(path, errno);

    if (total == a_file_bytes) return {KelmuKind::a, std::move(bytes)};
    if (total == largest) return {KelmuKind::j, std::move(bytes)};
    throw PreviewError(path + " is " + std::to_string(total) + " bytes long; an A file is " +
                       std::to_string(a_file_bytes) + " bytes and a J file " +
                       std::to_string(largest) + ".");
}
