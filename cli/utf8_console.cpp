/*
 * On Windows, makes the console carry UTF-8. The wide command line is converted into static UTF-8
 * storage that argv then points at, the output code page becomes UTF-8, and stdout and stderr
 * switch to binary mode. A file-scope ConsoleSettings records the code page and each console mode
 * it changed, and its destructor restores them when statics are destroyed at exit. Elsewhere,
 * rewritesLines only asks whether the stream is a terminal.
 */
#include "cli/utf8_console.h"

#ifdef _WIN32

#include <fcntl.h>
#include <io.h>
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <string>
#include <utility>
#include <vector>

#include "base/wide_text.h"

namespace tarnwick::cli {

namespace {

// The console outlives the program (the window of the shell that started it
// shows it): what the program changes there is changed back at its end.
class ConsoleSettings {
  public:
    ~ConsoleSettings() {
        if (outputCodePage_ != 0) {
            ::SetConsoleOutputCP(outputCodePage_);
        }
        for (const auto& [handle, mode] : modes_) {
            ::SetConsoleMode(handle, mode);
        }
    }
    void useUtf8Output() {
        // Only the first call records the code page, so repeated calls still restore the one the
        // program found.
        if (outputCodePage_ == 0) {
            outputCodePage_ = ::GetConsoleOutputCP();
        }
        ::SetConsoleOutputCP(CP_UTF8);
    }
    bool setMode(HANDLE handle, DWORD before, DWORD mode) {
        if (!::SetConsoleMode(handle, mode)) {
            return false;
        }
        // Recorded only when the change took, together with the mode from before it.
        modes_.emplace_back(handle, before);
        return true;
    }

  private:
    UINT outputCodePage_ = 0;  // 0 while unchanged (or when there is no console)
    std::vector<std::pair<HANDLE, DWORD>> modes_;
};

ConsoleSettings consoleSettings;

}  // namespace

void useUtf8Console(int& argc, char**& argv) {
    // Static so argv's pointers stay valid after return. If CommandLineToArgvW fails, argc and
    // argv stay as they were given.
    static std::vector<std::string> arguments;
    static std::vector<char*> pointers;
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (wide != nullptr) {
        arguments.clear();
        for (int i = 0; i < count; ++i) {
            arguments.push_back(utf8FromWide(wide[i]));
        }
        ::LocalFree(wide);
        pointers.clear();
        for (std::string& argument : arguments) {
            pointers.push_back(argument.data());
        }
        // argv ends in a null pointer, as main's does.
        pointers.push_back(nullptr);
        argc = count;
        argv = pointers.data();
    }
    consoleSettings.useUtf8Output();
    ::_setmode(::_fileno(stdout), _O_BINARY);
    ::_setmode(::_fileno(stderr), _O_BINARY);
}

bool rewritesLines(std::FILE* stream) {
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stream)));
    DWORD mode = 0;
    if (handle == INVALID_HANDLE_VALUE || !::GetConsoleMode(handle, &mode)) {
        return false;
    }
    // A console lacking the mode gets it now; if setting it fails, the stream is not treated as
    // rewriting lines.
    return (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0 ||
           consoleSettings.setMode(handle, mode, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
}

}  // namespace tarnwick::cli

#else

#include <unistd.h>

namespace tarnwick::cli {

void useUtf8Console(int&, char**&) {}

bool rewritesLines(std::FILE* stream) {
    return ::isatty(::fileno(stream)) != 0;
}

}  // namespace tarnwick::cli

#endif
