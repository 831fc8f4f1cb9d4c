#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include <gtest/gtest.h>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "driver/font_image_file.h"
#include "support/run_tool.h"

namespace {

std::vector<std::uint8_t> numbered_bytes(std::size_t size)
{
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    return bytes;
}

// Every byte where the file has it, up to and across page ends.
TEST(LoadFontImage, HoldsTheFileAsItIs)
{
    const ScratchDir dir;
    for (const std::size_t size : {std::size_t(0), std::size_t(1), std::size_t(4095), std::size_t(4096),
                                   std::size_t(4097), std::size_t(70001)}) {
        const std::vector<std::uint8_t> bytes = numbered_bytes(size);
        const auto path = dir.path() / ("f" + std::to_string(size) + ".ttf");
        write_file_bytes(path, bytes);
        const FontImage font = load_font_image(path.string().c_str());
        EXPECT_EQ(std::vector<std::uint8_t>(font.bytes.begin(), font.bytes.end()), bytes) << size << " bytes";
    }
}

#ifndef _WIN32
// A file another program cuts short while the run reads it ends the run as a
// failed read, not as a crash.
TEST(LoadFontImageDeathTest, FileCutShortWhileReadEndsAsAFailedRead)
{
    const ScratchDir dir;
    const auto path = dir.path() / "f.ttf";
    write_file_bytes(path, numbered_bytes(3 * 4096));
    if (!load_font_image(path.string().c_str()).mapped_file) GTEST_SKIP() << "fonts are read, not mapped, in this build";
    EXPECT_EXIT(
        {
            const FontImage font = load_font_image(path.string().c_str());
            if (truncate(path.string().c_str(), 0) != 0) std::exit(2);
            const volatile std::uint8_t last = font.bytes.back();
            std::exit(last == 0xFF ? 3 : 4);  // a read kept from before the cut
        },
        testing::ExitedWithCode(1), "^  Error: fread\n$");
}
#endif

}  // namespace
