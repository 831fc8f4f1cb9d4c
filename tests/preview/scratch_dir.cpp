/*
 * Creates a uniquely named directory before each test and deletes it with its contents afterwards.
 */
#include "scratch_dir.h"

#include <stdlib.h>

void ScratchTest::SetUp()
{
    // mkdtemp overwrites the X's in place, so it needs a writable string.
    std::string name = (std::filesystem::temp_directory_path() / "kelmu2png-XXXXXX").string();
    ASSERT_NE(mkdtemp(name.data()), nullptr);
    dir = name;
}

void ScratchTest::TearDown()
{
    // dir is still empty if SetUp failed to create the directory.
    if (!dir.empty()) std::filesystem::remove_all(dir);
}

std::set<std::string> ScratchTest::listing() const
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir))
        names.insert(std::filesystem::relative(entry.path(), dir).string());
    return names;
}
