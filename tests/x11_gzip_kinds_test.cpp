/*
 * Runs the whole tool on gzip-compressed files in scratch directories and checks what it prints,
 * its exit status and the files it leaves. One test compares a compressed TrueType font with the
 * same font uncompressed; the other feeds it compressed data that end in an error.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run_tool.h"
#include "x11_builder.h"

namespace {

std::vector<std::uint8_t> sample_font()
{
    return read_file_bytes(source_dir() / "examples" / "sample.ttf");
}

// gzip is unwrapped before the kind is told, so a compressed font of any
// kind converts as the font itself does, its kind line marked.
TEST(GzipAnyKind, CompressedTrueTypeConvertsToTheSameFiles)
{
    // Two directories, because both runs write files of the same names.
    ScratchDir plain, compressed;
    write_file_bytes(plain.path() / "sample.ttf", sample_font());
    write_file_bytes(compressed.path() / "sample.ttf.gz", gzip_bytes(sample_font()));
    const ToolRun a = run_ttf2kelmu({"sample.ttf"}, plain.path());
    const ToolRun b = run_ttf2kelmu({"sample.ttf.gz"}, compressed.path());
    ASSERT_EQ(a.status, 0) << a.err;
    ASSERT_EQ(b.status, 0) << b.err;
    const std::string kind = "  Microsoft TrueType/OpenType\n";
    // The output has to begin with the kind line, as the next check cuts off that many characters
    // and expects the rest to be the same for both runs.
    ASSERT_EQ(a.out.rfind(kind, 0), 0u);
    EXPECT_EQ(b.out, "  Microsoft TrueType/OpenType, gzip-compressed\n" + a.out.substr(kind.size()));
    std::vector<std::string> files = list_files(plain.path());
    // The input lies beside the results, so it is taken out before the eight written files are
    // counted and compared.
    std::erase(files, "sample.ttf");
    ASSERT_EQ(files.size(), 8u);
    for (const std::string& name : files) {
        SCOPED_TRACE(name);
        EXPECT_EQ(read_file_bytes(compressed.path() / name), read_file_bytes(plain.path() / name));
    }
}

// Where the kind cannot be known, the line before the error says what is.
TEST(GzipAnyKind, FailuresBeforeTheKindIsKnown)
{
    const Bytes gz = gzip_bytes(sample_font());
    struct Case {
        const char* name;
        Bytes bytes;
        std::string out;
        std::string err;
    };
    // The first line goes to standard output and names the wrapping alone; the error goes to
    // standard error and tells what was found inside.
    const Case cases[] = {
        {"GzipInGzip", gzip_bytes(gz), "  gzip-compressed file\n",
         "  Error: the gzip-compressed file holds gzip-compressed data again; only one level is read.\n"},
        {"NoKindInside", gzip_bytes(Bytes{'h', 'i', '\n'}), "  gzip-compressed file\n",
         "  Error: This file is not a TrueTypeFont (it is none of the kinds the tool reads: TrueType or OpenType with "
         "bitmaps and their collections, BDF, PCF, FONTX2, or any of them gzip-compressed).\n"},
        {"WoffInside", gzip_bytes(Bytes{'w', 'O', 'F', 'F', 0, 1, 0, 0}), "  gzip-compressed file\n",
         "  Error: This file is not a TrueTypeFont (it is a WOFF font).\n"},
        {"EmptyInside", gzip_bytes(Bytes{}), "  gzip-compressed file\n",
         "  Error: This file is not a TrueTypeFont (it is empty).\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        write_file_bytes(dir.path() / "f.gz", c.bytes);
        const ToolRun run = run_ttf2kelmu({"f.gz"}, dir.path());
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(run.status, 1);
        // The input must be the only file left: a failed run writes nothing.
        EXPECT_EQ(list_files(dir.path()), std::vector<std::string>{"f.gz"});
    }
}

}  // namespace
