/*
 * Sets up a temporary disc layout when constructed, writes sample EVO files into its HVDVD_TS
 * folder, and selects a source on the fixture's own ProgramState.
 */
#include "tests/support/disc_fixture.h"

#include <filesystem>

#include "commands/source_selection.h"

namespace tarnwick::test {

DiscFixture::DiscFixture() {
    std::filesystem::create_directories(dir.path() / "HVDVD_TS");
    std::filesystem::create_directories(dir.path() / "ADV_OBJ");
}

std::string DiscFixture::videoFolder() const {
    return (dir.path() / "HVDVD_TS").string();
}

std::string DiscFixture::writeEvo(const std::string& name, const sample::Bytes& bytes) {
    const std::string path = (dir.path() / "HVDVD_TS" / name).string();
    sample::writeFile(path, bytes);
    return path;
}

void DiscFixture::choose(const std::string& path) {
    state.options.eEVOfile = path;
    // The path is stored before EVOadj runs, in the same order as the window: eEVOfile first, then
    // EVOadj.
    EVOadj(state);
}

}  // namespace tarnwick::test
