#include "base/output_guard.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <utility>

#include "base/errors.h"
#include "base/paths.h"

namespace tarnwick {

namespace {

std::string sameAsOutput(const std::string& earlier) {
    return "It is the same file as the output \"" + earlier + "\".";
}

// Whether two entries of one folder are one name. Windows folders do not
// tell letters' cases apart (as far as ASCII goes here: that is what the
// names the commands form differ in).
bool sameEntry(const std::string& a, const std::string& b) {
#ifdef _WIN32
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [&](char x, char y) { return lower(x) == lower(y); });
#else
    return a == b;
#endif
}

// Where an output lands: the entry of its folder, which the file created
// there takes over, and, when a regular file is there already, that file,
// which its other hard links share.
struct Landing {
    std::optional<FileIdentity> folder;
    std::string entry;  // the name within the folder, or the whole name when the folder is unknown
    std::optional<FileIdentity> file;

    bool sameAs(const Landing& other) const {
        if (file && other.file && *file == *other.file) {
            return true;
        }
        return folder == other.folder && sameEntry(entry, other.entry);
    }
};

Landing landingOf(const std::string& name, const OutputSpot& spot) {
    namespace fs = std::filesystem;
    const fs::path path = pathFromUtf8(name);
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    Landing landing;
    landing.folder = fileIdentity(utf8FromPath(folder));
    landing.entry = utf8FromPath(landing.folder ? path.filename() : path.lexically_normal());
    if (!spot.isLink) {
        landing.file = spot.file;
    }
    return landing;
}

}  // namespace

OutputGuard::OutputGuard(std::string command) : command_(std::move(command)) {}

void OutputGuard::addInput(const std::string& path) {
    if (const auto identity = fileIdentity(path)) {
        guarded_.push_back({*identity, inputReason(path)});
    }
}

std::string OutputGuard::inputReason(const std::string& input) const {
    return "It is the file \"" + input + "\" that the " + command_ + " reads.";
}

void OutputGuard::checkNames(const std::vector<std::string>& names) const {
    auto refuse = [](const std::string& name, const std::string& why) {
        throw CommandError("Cannot create file \"" + name + "\". " + why);
    };
    std::vector<Landing> landings;
    for (const std::string& name : names) {
        const OutputSpot spot = lookAtOutput(name);
        if (!spot.refusal.empty()) {
            refuse(name, spot.refusal);
        }
        if (spot.file) {
            for (const GuardedFile& input : guarded_) {
                if (input.identity == *spot.file) {
                    refuse(name, input.reason);
                }
            }
        }
        const Landing landing = landingOf(name, spot);
        for (std::size_t earlier = 0; earlier < landings.size(); ++earlier) {
            if (landing.sameAs(landings[earlier])) {
                refuse(name, sameAsOutput(names[earlier]));
            }
        }
        landings.push_back(landing);
    }
}

std::unique_ptr<OutputFile> OutputGuard::create(const std::string& name) {
    auto file = std::make_unique<OutputFile>(name, guarded_);
    guarded_.push_back({file->identity(), sameAsOutput(name)});
    return file;
}

std::string outputLockFile(const std::string& prefix) {
    return folderPart(prefix) + "." + fileNamePart(prefix) + ".lock";
}

std::unique_ptr<OutputLock> lockOutputs(const std::string& prefix) {
    const std::string folder = folderPart(prefix);
    if (!fileIdentity(folder.empty() ? std::string(".") : folder)) {
        return nullptr;
    }
    return std::make_unique<OutputLock>(outputLockFile(prefix));
}

}  // namespace tarnwick
