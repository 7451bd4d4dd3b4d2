// Types a text into the window that has the keyboard focus, as an input method does: each
// UTF-16 unit is one key down and key up of KEYEVENTF_UNICODE, which the window receives as
// WM_CHAR of that unit whatever the keyboard layout. (Keystrokes synthesised through X11 lose
// Hangul on their way into a Wine window.)
//
// Usage: zunta_type_text.exe <file>   the file holds exactly the text, in UTF-8
//
// The text comes from a file, not from the command line: Wine turns a Unix argument into
// UTF-16 through the locale's character set, and under the C locale Hangul arrives as other
// characters without any error. A file's bytes arrive as they are; a Unix path works as well
// as a Windows one. Exit codes: 0 typed, 1 usage, 2 unreadable file or not UTF-8, 3 no window
// has the focus, 4 the input was refused.
#include <windows.h>
// after windows.h, which it needs
#include <shellapi.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

bool ReadWholeFile(const wchar_t* path, std::string& bytes) {
    const HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    LARGE_INTEGER size{};
    bool ok = GetFileSizeEx(file, &size) && size.QuadPart < (1 << 20);
    if (ok) {
        bytes.resize(static_cast<size_t>(size.QuadPart));
        DWORD read = 0;
        ok = bytes.empty() ||
             (ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) &&
              read == bytes.size());
    }
    CloseHandle(file);
    return ok;
}

bool Utf8ToUtf16(const std::string& bytes, std::wstring& text) {
    if (bytes.empty()) {
        text.clear();
        return true;
    }
    const int size = static_cast<int>(bytes.size());
    const int units =
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
    if (units <= 0) {
        return false;
    }
    text.resize(static_cast<size_t>(units));
    return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(), size, text.data(),
                               units) == units;
}

INPUT UnicodeKey(wchar_t unit, DWORD up) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wScan = static_cast<WORD>(unit);
    input.ki.dwFlags = KEYEVENTF_UNICODE | up;
    return input;
}

}  // namespace

int main() {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argv == nullptr || argc != 2) {
        std::fputs("usage: zunta_type_text.exe <file holding the text in UTF-8>\n", stderr);
        return 1;
    }
    std::string bytes;
    std::wstring text;
    if (!ReadWholeFile(argv[1], bytes) || !Utf8ToUtf16(bytes, text)) {
        std::fputs("zunta_type_text: cannot read the file as UTF-8 text\n", stderr);
        return 2;
    }
    LocalFree(argv);
    if (GetForegroundWindow() == nullptr) {
        std::fputs("zunta_type_text: no window has the focus\n", stderr);
        return 3;
    }
    std::vector<INPUT> keys;
    for (const wchar_t unit : text) {
        keys.push_back(UnicodeKey(unit, 0));
        keys.push_back(UnicodeKey(unit, KEYEVENTF_KEYUP));
    }
    // One call: no other input comes between the keys.
    if (!keys.empty() &&
        SendInput(static_cast<UINT>(keys.size()), keys.data(), sizeof(INPUT)) != keys.size()) {
        std::fputs("zunta_type_text: the input was refused\n", stderr);
        return 4;
    }
    return 0;
}
