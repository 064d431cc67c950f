// The file layer over Win32. Files are opened without sharing: while a command
// holds one, no other program (and no other file of this one) can open it.
// Names are UTF-8 here and UTF-16 at the system's calls.
#include <windows.h>

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "base/errors.h"
#include "base/file_io.h"
#include "base/native_file.h"
#include "base/wide_text.h"

namespace tarnwick {

namespace {

HANDLE handleOf(NativeFile file) {
    return reinterpret_cast<HANDLE>(file);
}

NativeFile nativeOf(HANDLE handle) {
    return reinterpret_cast<NativeFile>(handle);
}

// The system's text for an error, on one line. Its texts are sentences, so
// the closing period stays; only the line break goes.
std::string reason(DWORD error) {
    wchar_t* text = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
    std::wstring message = length > 0 && text != nullptr ? std::wstring(text, length) : L"";
    ::LocalFree(text);
    while (!message.empty() &&
           (message.back() == L'\r' || message.back() == L'\n' || message.back() == L' ')) {
        message.pop_back();
    }
    if (message.empty()) {
        return "System error " + std::to_string(error) + ".";
    }
    return utf8FromWide(message);
}

[[noreturn]] void fail(const char* verb, const std::string& path, const std::string& why) {
    throw CommandError(std::string("Cannot ") + verb + " file \"" + path + "\". " + why);
}

const char* const kFolder = "It is a folder, not a regular file.";

// Why an open handle is not one of a regular file.
std::string notRegular(DWORD type) {
    switch (type) {
        case FILE_TYPE_PIPE:
            return "It is a pipe, not a regular file.";
        case FILE_TYPE_CHAR:
            return "It is a device, not a regular file.";
        default:
            return "It is not a regular file.";
    }
}

std::wstring wideName(const char* verb, const std::string& path) {
    std::optional<std::wstring> wide = wideFromUtf8(path);
    if (!wide) {
        fail(verb, path, reason(ERROR_NO_UNICODE_TRANSLATION));
    }
    return *std::move(wide);
}

bool equalsIgnoringAsciiCase(std::string_view text, std::string_view upper) {
    if (text.size() != upper.size()) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i] >= 'a' && text[i] <= 'z' ? static_cast<char>(text[i] - 32) : text[i];
        if (c != upper[i]) {
            return false;
        }
    }
    return true;
}

// The names that Windows takes for a device in every folder, whatever
// extension follows them ("NUL.mpa" is the null device too).
bool isDeviceName(std::string_view name) {
    std::string_view stem = name.substr(0, name.find('.'));
    while (!stem.empty() && stem.back() == ' ') {
        stem.remove_suffix(1);
    }
    static constexpr std::array<std::string_view, 6> kPlain = {"CON", "PRN",    "AUX",
                                                               "NUL", "CONIN$", "CONOUT$"};
    for (std::string_view device : kPlain) {
        if (equalsIgnoringAsciiCase(stem, device)) {
            return true;
        }
    }
    // COM1 to COM9 and LPT1 to LPT9, also with the superscript digits.
    static constexpr std::array<std::string_view, 12> kDigits = {
        "1", "2", "3", "4", "5", "6", "7", "8", "9", "\xC2\xB9", "\xC2\xB2", "\xC2\xB3"};
    for (std::string_view port : {std::string_view("COM"), std::string_view("LPT")}) {
        for (std::string_view digit : kDigits) {
            if (stem.size() == port.size() + digit.size() &&
                equalsIgnoringAsciiCase(stem.substr(0, port.size()), port) &&
                stem.substr(port.size()) == digit) {
                return true;
            }
        }
    }
    return false;
}

// True when Windows would not make a file of that name where it says: a ":"
// names a stream of another file, a device name a device, "?" or "*" a
// pattern, and trailing dots or blanks are dropped (another name).
bool isRefusedName(std::string_view path) {
    const std::size_t separator = path.find_last_of("\\/");
    std::string_view name = separator == std::string_view::npos ? path : path.substr(separator + 1);
    if (separator == std::string_view::npos && name.size() >= 2 && name[1] == ':') {
        name.remove_prefix(2);  // a drive-relative name, "C:FILE"
    }
    if (name.empty() || name == "." || name == "..") {
        return false;  // a folder: what is there says why it cannot be written
    }
    for (char c : name) {
        if (static_cast<unsigned char>(c) < 0x20 ||
            std::string_view("<>:\"|?*").find(c) != std::string_view::npos) {
            return true;
        }
    }
    return name.back() == '.' || name.back() == ' ' || isDeviceName(name);
}

// What a name leads to, looked at without opening its data, so that a file
// another program holds can be looked at too.
struct Entry {
    DWORD type = FILE_TYPE_UNKNOWN;
    bool infoRead = false;
    DWORD infoError = NO_ERROR;  // why the information could not be read
    BY_HANDLE_FILE_INFORMATION info{};
    bool link = false;  // a symbolic link or junction: it names another file
};

FileIdentity identityOf(const BY_HANDLE_FILE_INFORMATION& info) {
    return {info.dwVolumeSerialNumber,
            (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

bool isDirectory(const Entry& entry) {
    return entry.infoRead && (entry.info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool isRegular(const Entry& entry) {
    return entry.type == FILE_TYPE_DISK && entry.infoRead && !isDirectory(entry) && !entry.link;
}

std::string notRegular(const Entry& entry) {
    return isDirectory(entry) ? kFolder : notRegular(entry.type);
}

Entry describe(HANDLE handle) {
    Entry entry;
    entry.type = ::GetFileType(handle);
    entry.infoRead = ::GetFileInformationByHandle(handle, &entry.info) != 0;
    if (!entry.infoRead) {
        entry.infoError = ::GetLastError();
    }
    if (entry.infoRead && (entry.info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        // Only a name surrogate leads elsewhere; other reparse points (a
        // deduplicated or a cloud file) hold their own data.
        FILE_ATTRIBUTE_TAG_INFO tag{};
        entry.link =
            ::GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag) != 0 &&
            IsReparseTagNameSurrogate(tag.ReparseTag);
    }
    return entry;
}

// Looks at a name; `followLinks` false looks at a link itself.
std::optional<Entry> lookAt(const std::wstring& name, bool followLinks) {
    const DWORD flags =
        FILE_FLAG_BACKUP_SEMANTICS | (followLinks ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    HANDLE handle = ::CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, flags, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    const Entry entry = describe(handle);
    ::CloseHandle(handle);
    return entry;
}

// Makes sure that an opened handle is one of a regular file, before anything
// is read or written; closes it and throws if not.
FileIdentity requireRegular(HANDLE handle, const char* verb, const std::string& path) {
    const Entry entry = describe(handle);
    if (!isRegular(entry)) {
        ::CloseHandle(handle);
        fail(verb, path,
             entry.type == FILE_TYPE_DISK && !entry.infoRead ? reason(entry.infoError)
                                                             : notRegular(entry));
    }
    return identityOf(entry.info);
}

// A folder cannot be opened as a file; the system says "access denied",
// which would send the user looking for a permission.
std::string openFailure(const std::wstring& name, DWORD error) {
    if (error == ERROR_ACCESS_DENIED) {
        const DWORD attributes = ::GetFileAttributesW(name.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            return kFolder;
        }
    }
    return reason(error);
}

HANDLE openInput(const std::string& path, FileIdentity& identity) {
    const std::wstring name = wideName("open", path);
    HANDLE handle = ::CreateFileW(name.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        fail("open", path, openFailure(name, ::GetLastError()));
    }
    identity = requireRegular(handle, "open", path);
    return handle;
}

// A symbolic link or junction at the name is removed, so that the new file
// takes its place and whatever it pointed to stays as it is; a folder or
// device there is refused.
void clearLinkAt(const std::wstring& name, const std::string& path) {
    const std::optional<Entry> there = lookAt(name, false);
    if (!there) {
        return;
    }
    if (there->link) {
        const bool removed = isDirectory(*there) ? ::RemoveDirectoryW(name.c_str()) != 0
                                                 : ::DeleteFileW(name.c_str()) != 0;
        if (!removed && ::GetLastError() != ERROR_FILE_NOT_FOUND) {
            fail("create", path, reason(::GetLastError()));
        }
    } else if (!isRegular(*there)) {
        fail("create", path, notRegular(*there));
    }
}

// Nothing is emptied before the file is known to be a regular file, none of
// the guarded files, and ours: it is opened without replacing it, and emptied
// only then.
HANDLE createOutput(const std::string& path, std::span<const GuardedFile> guarded,
                    FileIdentity& identity) {
    const std::wstring name = wideName("create", path);
    if (isRefusedName(path)) {
        fail("create", path, reason(ERROR_INVALID_NAME));
    }
    clearLinkAt(name, path);
    // Not following a link that appeared since: the handle is then the
    // link's own, which is refused as no regular file.
    HANDLE handle = ::CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        fail("create", path, openFailure(name, ::GetLastError()));
    }
    identity = requireRegular(handle, "create", path);
    for (const GuardedFile& file : guarded) {
        if (file.identity == identity) {
            ::CloseHandle(handle);
            fail("create", path, file.reason);
        }
    }
    LARGE_INTEGER size{};
    if (::GetFileSizeEx(handle, &size) && size.QuadPart > 0 && !::SetEndOfFile(handle)) {
        const DWORD error = ::GetLastError();
        ::CloseHandle(handle);
        fail("create", path, reason(error));
    }
    return handle;
}

// The most bytes one call reads or writes.
constexpr DWORD kMostPerCall = 1u << 30;

DWORD partSize(std::uint64_t left) {
    return static_cast<DWORD>(left < kMostPerCall ? left : kMostPerCall);
}

}  // namespace

namespace native {

bool writeAll(NativeFile file, const std::uint8_t* data, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
        DWORD wrote = 0;
        if (!::WriteFile(handleOf(file), data + done, partSize(count - done), &wrote, nullptr) ||
            wrote == 0) {
            return false;
        }
        done += wrote;
    }
    return true;
}

bool writeAllAt(NativeFile file, std::int64_t offset, const std::uint8_t* data, std::size_t count) {
    LARGE_INTEGER current{};
    LARGE_INTEGER target{};
    target.QuadPart = offset;
    if (!::SetFilePointerEx(handleOf(file), LARGE_INTEGER{}, &current, FILE_CURRENT) ||
        !::SetFilePointerEx(handleOf(file), target, nullptr, FILE_BEGIN)) {
        return false;
    }
    const bool written = writeAll(file, data, count);
    return ::SetFilePointerEx(handleOf(file), current, nullptr, FILE_BEGIN) && written;
}

bool close(NativeFile file) {
    return ::CloseHandle(handleOf(file)) != 0;
}

}  // namespace native

InputFile::InputFile(const std::string& path)
    : path_(path), file_(nativeOf(openInput(path, identity_))), knownSize_(size()) {}

InputFile::~InputFile() {
    if (file_ != kNoFile) {
        ::CloseHandle(handleOf(file_));
    }
}

std::int64_t InputFile::read(std::uint8_t* buffer, std::int64_t count) {
    std::int64_t total = 0;
    while (total < count) {
        DWORD got = 0;
        if (!::ReadFile(handleOf(file_), buffer + total,
                        partSize(static_cast<std::uint64_t>(count - total)), &got, nullptr)) {
            const DWORD error = ::GetLastError();
            if (error == ERROR_HANDLE_EOF) {
                break;
            }
            throw CommandError("Read error in file \"" + path_ + "\". " + reason(error));
        }
        if (got == 0) {
            break;
        }
        total += got;
    }
    position_ += total;
    if (total < count) {
        knownSize_ = position_;  // the file ended here
    }
    return total;
}

std::int64_t InputFile::size() const {
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(handleOf(file_), &size)) {
        return 0;
    }
    return size.QuadPart;
}

OutputFile::OutputFile(const std::string& path, std::span<const GuardedFile> guarded)
    : path_(path), file_(nativeOf(createOutput(path, guarded, identity_))) {}

FileKind fileKindAt(const std::string& path) {
    const std::optional<std::wstring> name = wideFromUtf8(path);
    if (!name) {
        return FileKind::Missing;
    }
    const std::optional<Entry> entry = lookAt(*name, true);
    if (!entry) {
        return FileKind::Missing;
    }
    if (isRegular(*entry)) {
        return FileKind::Regular;
    }
    if (isDirectory(*entry)) {
        return FileKind::Folder;
    }
    switch (entry->type) {
        case FILE_TYPE_PIPE:
            return FileKind::Fifo;
        case FILE_TYPE_CHAR:
            return FileKind::Device;
        default:
            return FileKind::Other;
    }
}

std::optional<FileIdentity> fileIdentity(const std::string& path) {
    const std::optional<std::wstring> name = wideFromUtf8(path);
    if (!name) {
        return std::nullopt;
    }
    const std::optional<Entry> entry = lookAt(*name, true);
    if (!entry || !entry->infoRead) {
        return std::nullopt;
    }
    return identityOf(entry->info);
}

OutputSpot lookAtOutput(const std::string& path) {
    OutputSpot spot;
    const std::optional<std::wstring> name = wideFromUtf8(path);
    if (!name || isRefusedName(path)) {
        return spot;  // the create says why
    }
    const std::optional<Entry> entry = lookAt(*name, false);
    if (!entry) {
        return spot;  // nothing there yet, or unreachable: the create says why
    }
    if (entry->link) {
        spot.isLink = true;
        spot.file = fileIdentity(path);
        return spot;
    }
    if (entry->infoRead) {
        spot.file = identityOf(entry->info);
    }
    if (!isRegular(*entry)) {
        spot.refusal = notRegular(*entry);
    }
    return spot;
}

std::string invalidNameReason() {
    return reason(ERROR_INVALID_NAME);
}

std::string fileNameRefusal(std::string_view fileName) {
    if (fileName.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos ||
        isRefusedName(fileName)) {
        return invalidNameReason();
    }
    const std::optional<std::wstring> wide = wideFromUtf8(std::string(fileName));
    if (!wide) {
        return reason(ERROR_NO_UNICODE_TRANSLATION);
    }
    if (wide->size() > 255) {
        return reason(ERROR_FILENAME_EXCED_RANGE);
    }
    return "";
}

// Opened without sharing, the file is the lock: a second open fails until
// the handle is closed, and closing it removes the file.
OutputLock::OutputLock(const std::string& path) : path_(path) {
    const std::wstring name = wideName("create", path);
    HANDLE handle =
        ::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, OPEN_ALWAYS,
                      FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        fail("create", path,
             error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED
                 ? "Another run writes the same files now; wait for it to end, or choose "
                   "another output folder."
                 : reason(error));
    }
    file_ = reinterpret_cast<NativeFile>(handle);
}

OutputLock::~OutputLock() {
    if (file_ != kNoFile) {
        ::CloseHandle(reinterpret_cast<HANDLE>(file_));
    }
}

}  // namespace tarnwick
