// zunta_type_text.exe on a real display (Wine on a virtual X server): each text arrives in the
// focused edit control unit for unit, Hangul included, and in no other window.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "tests/support/temp_folder.h"

namespace {

// Starting a Wine process can stall for seconds while Wine's services settle: waits for a
// process or the focus are generous. Typed keys are queued by the time the helper exits.
constexpr DWORD kStartMs = 30000;
constexpr DWORD kTypedMs = 5000;

// Dispatches this thread's messages until `holds()` or the time-out; returns `holds()`.
// `wakeUp`, when given, is a handle whose signal may make `holds()` true.
template <class Predicate>
bool PumpUntil(Predicate holds, DWORD timeoutMs, HANDLE wakeUp = nullptr) {
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    while (!holds()) {
        const ULONGLONG now = GetTickCount64();
        if (now >= deadline) {
            return false;
        }
        MsgWaitForMultipleObjects(wakeUp != nullptr ? 1 : 0, &wakeUp, FALSE,
                                  static_cast<DWORD>(deadline - now), QS_ALLINPUT);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    return true;
}

std::wstring TextOf(HWND window) {
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(
        static_cast<size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

// The helper is built beside this test program.
std::filesystem::path HelperPath() {
    wchar_t own[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, own, MAX_PATH);
    return std::filesystem::path(own).replace_filename(L"zunta_type_text.exe");
}

// Runs the helper on a file holding `utf8` and returns its exit code; messages keep flowing
// meanwhile.
DWORD RunTypeText(const std::filesystem::path& file, std::string_view utf8) {
    std::ofstream(file, std::ios::binary) << utf8;
    std::wstring commandLine = L"\"" + HelperPath().wstring() + L"\" \"" + file.wstring() + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // Under Wine a process start now and then fails while Wine's own services are busy; it is
    // tried again before the case counts as failed.
    bool started = false;
    for (int attempt = 0; attempt < 3 && !started; ++attempt) {
        if (attempt > 0) {
            Sleep(500);
        }
        started = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                 nullptr, &startup, &process) != 0;
    }
    if (!started) {
        ADD_FAILURE() << "the helper did not start: error " << GetLastError();
        return 99;
    }
    PumpUntil([&] { return WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0; }, kStartMs,
              process.hProcess);
    DWORD code = 98;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code;
}

class TypeTextTest : public ::testing::Test {
  protected:
    void SetUp() override {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"ZuntaTypeTextTest";
        RegisterClassW(&windowClass);
        window_ = CreateWindowExW(0, windowClass.lpszClassName, L"type text", WS_OVERLAPPEDWINDOW,
                                  0, 0, 640, 160, nullptr, nullptr, windowClass.hInstance, nullptr);
        ASSERT_NE(window_, nullptr) << "no window: Wine needs an X display (DISPLAY)";
        for (int row = 0; row < 2; ++row) {
            // ES_AUTOHSCROLL: a long text scrolls instead of being cut at the edge.
            edits_[row] = CreateWindowExW(
                WS_EX_CLIENTEDGE, L"EDIT", L"", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 10,
                10 + 40 * row, 600, 30, window_, nullptr, windowClass.hInstance, nullptr);
            ASSERT_NE(edits_[row], nullptr);
        }
        ShowWindow(window_, SW_SHOW);
        SetForegroundWindow(window_);
        SetFocus(edits_[1]);
        ASSERT_TRUE(PumpUntil(
            [&] { return GetForegroundWindow() == window_ && GetFocus() == edits_[1]; }, kStartMs))
            << "the test window never got the focus";
    }
    void TearDown() override {
        if (window_ != nullptr) {
            DestroyWindow(window_);
        }
    }

    HWND window_ = nullptr;
    HWND edits_[2] = {};  // the second one has the focus
};

TEST_F(TypeTextTest, TheFocusedEditReceivesEachTextExactly) {
    struct Case {
        std::string_view utf8;  // what the file holds
        std::wstring_view utf16;
    };
    const Case cases[] = {
        {"I went to Busan.", L"I went to Busan."},
        {"부산에 갔다", L"\uBD80\uC0B0\uC5D0 \uAC14\uB2E4"},
        {"I went to 부산 (Busan).", L"I went to \uBD80\uC0B0 (Busan)."},
        {" ?&=%+\"a b\" ", L" ?&=%+\"a b\" "},
        // A syllable outside the older Korean standard, compatibility jamo, and two units of a
        // character beyond the first 65536.
        {"똠방각하 ㅋㅋ 😀", L"\uB620\uBC29\uAC01\uD558 \u314B\u314B \xD83D\xDE00"},
    };
    const zunta::testsupport::TempFolder temp("type-text");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.utf8));
        SetWindowTextW(edits_[1], L"");
        ASSERT_EQ(RunTypeText(temp.path() / "text.txt", c.utf8), 0u);
        PumpUntil([&] { return TextOf(edits_[1]) == c.utf16; }, kTypedMs);
        EXPECT_EQ(TextOf(edits_[1]), c.utf16);
    }
    EXPECT_EQ(TextOf(edits_[0]), L"");
}

TEST(TypeText, AFileThatIsNotUtf8IsRefused) {
    const zunta::testsupport::TempFolder temp("type-text");
    EXPECT_EQ(RunTypeText(temp.path() / "text.txt", "\xB0\xA1"), 2u);  // 가 in code page 949
}

}  // namespace
