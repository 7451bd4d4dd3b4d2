/*
 * Windows side of process handling: the own path, the raw command line, and starting a program
 * through CreateProcessA with an optional wait. Arguments are already in the ANSI code page, so
 * ArgumentAsAnsi passes them unchanged, and executables get the ".EXE" suffix.
 */
#include <windows.h>

#include "zunta/platform/process.h"

namespace zunta::platform {

std::string ExecutableFileName(std::string_view stem) {
    return std::string(stem) + ".EXE";
}

std::string OwnProgramPath() {
    char path[MAX_PATH + 1] = {};
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    // A length of MAX_PATH or more means the path was cut short, so only a complete path is
    // returned. An empty string signals failure.
    return (length > 0 && length < MAX_PATH) ? std::string(path, length) : std::string();
}

std::string ArgumentAsAnsi(std::string_view argument) {
    return std::string(argument);
}

std::string RawCommandLine() {
    const char* line = GetCommandLineA();
    return line ? std::string(line) : std::string();
}

bool StartProgram(const ProgramCommand& command, bool hidden, bool wait) {
    STARTUPINFOA startup;
    ZeroMemory(&startup, sizeof startup);
    startup.cb = sizeof startup;
    // STARTF_FORCEONFEEDBACK shows the busy cursor while the program starts. wShowWindow is used
    // only because STARTF_USESHOWWINDOW is set.
    startup.dwFlags = STARTF_USESHOWWINDOW | STARTF_FORCEONFEEDBACK;
    startup.wShowWindow = hidden ? SW_HIDE : SW_SHOWNORMAL;
    PROCESS_INFORMATION process;
    ZeroMemory(&process, sizeof process);
    // CreateProcessA may write into the command line, so it gets a copy of its own.
    std::string line = command.commandLine;
    const BOOL started =
        CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, NORMAL_PRIORITY_CLASS,
                       nullptr, nullptr, &startup, &process);
    if (!started) {
        return false;
    }
    if (wait) {
        // It waits first until the program is idle for input, then until it exits.
        // WaitForInputIdle returns at once for a program without a message queue.
        WaitForInputIdle(process.hProcess, INFINITE);
        WaitForSingleObject(process.hProcess, INFINITE);
    }
    // Both handles are closed whether or not it waited, so the started process is not followed
    // afterwards.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

}  // namespace zunta::platform
