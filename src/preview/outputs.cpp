/*
 * Pairs each input with its output path and gives up on the whole run at the first pair it cannot
 * accept. plan_drawings takes the inputs in order: it reads the file, names the output, then
 * checks the suffix, clashes with inputs, clashes with earlier outputs and whatever already stands
 * at that path. Files are only opened for reading here; the caller does the writing from the
 * finished list.
 */
#include "outputs.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "file_closer.h"
#include "png_out.h"
#include "preview_error.h"

namespace {

namespace fs = std::filesystem;

// Folds ASCII capitals only, so "A.PNG" passes in any locale. The length test comes first because
// size() - 4 would wrap around for a shorter name.
bool ends_in_png(const std::string& name)
{
    if (name.size() < 4) return false;
    std::string tail = name.substr(name.size() - 4);
    for (char& c : tail)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return tail == ".png";
}

// A file shorter than the signature, an empty one included, does not count as a PNG. One that
// cannot be opened throws instead of giving an answer.
bool starts_with_png_signature(const std::string& path)
{
    const FileHandle file(std::fopen(path.c_str(), "rb"));
    if (!file) throw PreviewError("Cannot read " + path + ": " + std::strerror(errno) + ".");
    std::array<std::uint8_t, png_signature.size()> start{};
    const std::size_t got = std::fread(start.data(), 1, start.size(), file.get());
    return got == start.size() && start == png_signature;
}

// Anything but a PNG image may be a user's work: a cell file the old two-name
// form took for an output, a folder, a device.
void require_replaceable(const std::string& path)
{
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (!fs::exists(status)) return;
    // Links are followed, so a link is judged by its target. This test precedes the signature
    // check so that a folder or device is never opened.
    if (!fs::is_regular_file(status))
        throw PreviewError(path + " exists and is not a regular file; it is left as it is.");
    if (!starts_with_png_signature(path))
        throw PreviewError(path + " exists and is not a PNG image; it is left as it is.");
}

// Compares the files themselves, so another spelling or a hard link still matches. If the output
// does not exist yet, the result is false.
bool same_file(const std::string& a, const std::string& b)
{
    std::error_code error;
    return fs::equivalent(a, b, error);
}

// Outputs that do not exist yet cannot be compared as files; their absolute
// names, with the links of the folders that exist resolved, can.
bool same_name(const std::string& a, const std::string& b)
{
    std::error_code error;
    const fs::path first = fs::weakly_canonical(fs::absolute(a, error), error);
    // A name that cannot be resolved is compared as it was spelled.
    if (error) return a == b;
    const fs::path second = fs::weakly_canonical(fs::absolute(b, error), error);
    if (error) return a == b;
    return first == second;
}

}  // namespace

std::vector<Drawing> plan_drawings(const std::vector<std::string>& inputs, const std::string& output)
{
    std::vector<Drawing> drawings;
    for (const std::string& input : inputs) {
        KelmuFile file = read_kelmu_file(input);
        // Only the last extension changes: "x/a.bin" gives "x/a.png", and an input named a.png
        // gives itself, which the input check below refuses.
        const std::string out =
            output.empty() ? fs::path(input).replace_extension(".png").string() : output;
        if (!ends_in_png(out)) throw PreviewError("The output " + out + " does not end in .png.");
        // Looks at all inputs, not just this one: for a.bin and a.png, the first output would be
        // the second input.
        for (const std::string& other : inputs)
            if (same_file(other, out)) throw PreviewError(out + " would overwrite the input file.");
        // Catches inputs that differ only in extension, such as a.bin and a.dat, which both lead
        // to a.png.
        for (const Drawing& earlier : drawings)
            if (same_name(earlier.output, out))
                throw PreviewError(out + " is the output of both " + earlier.input + " and " +
                                   input + ".");
        require_replaceable(out);
        drawings.push_back({input, out, std::move(file)});
    }
    return drawings;
}
