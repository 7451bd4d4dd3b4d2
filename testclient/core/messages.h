// What the test client tells the student, in one place so the set can be read and reviewed
// together. UTF-8; the forms convert at the widget. The run-log lines the system writes
// (grading, question set-up) are its log format, not messages, and stay where they are written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zunta::testclient::messages {

// Loading the study package: what went wrong, the file concerned and what to do.
inline constexpr char kStartAgain[] = "\n웹 페이지에서 시험을 다시 시작해 주세요.";

inline std::string PackageMissing(std::string_view path) {
    return "시험 문제 파일을 찾을 수 없습니다.\n" + std::string(path) + kStartAgain;
}
inline std::string PackageUnreadable(std::string_view path) {
    return "시험 문제 파일을 읽을 수 없습니다.\n" + std::string(path) + kStartAgain;
}
inline std::string PackageTooLarge(std::size_t maxMegabytes, std::string_view path) {
    return "시험 문제 파일이 너무 큽니다 (" + std::to_string(maxMegabytes) + " MB 초과).\n" +
           std::string(path);
}
inline std::string PackageBroken(std::string_view path) {
    return "시험 문제 파일이 손상되었습니다 (UTF-8 형식이 아닙니다).\n" + std::string(path) +
           kStartAgain;
}
inline std::string BadQuestionCount(int count) {
    return "시험 문제 수가 올바르지 않습니다: " + std::to_string(count);
}
inline std::string ShortQuestionList(int count, std::size_t lines) {
    return "시험 문제 목록이 문제 수보다 짧습니다: 문제 수 " + std::to_string(count) + ", 목록 " +
           std::to_string(lines) + "줄.";
}
inline std::string MediaNotWritable(std::string_view path) {
    return "시험 폴더에 파일을 쓸 수 없습니다.\n" + std::string(path);
}
// A package that holds no test that can run: nothing is graded or sent.
inline constexpr char kStartAgainOrTellTeacher[] =
    "\n웹 페이지에서 시험을 다시 시작하고, 그래도 안 되면 선생님께 알려 주세요.";
inline std::string PackageEmpty(std::string_view path) {
    return "시험 문제 파일이 비어 있습니다.\n" + std::string(path) + kStartAgainOrTellTeacher;
}
inline std::string QuestionCountMissing() {
    return "시험 문제 파일에 문제 수(QCOUNT)가 없거나 숫자가 아니어서 시험을 시작할 수 "
           "없습니다." +
           std::string(kStartAgainOrTellTeacher);
}
inline std::string QuestionCountOutOfRange(std::string_view written, int maxQuestions) {
    // Only the start of a number that runs on for pages.
    const std::string shown =
        written.size() > 20 ? std::string(written.substr(0, 20)) + "…" : std::string(written);
    return "시험 문제 파일의 문제 수(QCOUNT) " + shown + "이(가) 0에서 " +
           std::to_string(maxQuestions) + " 사이가 아니어서 시험을 시작할 수 없습니다." +
           kStartAgainOrTellTeacher;
}

// The result panel when the study log did not reach the server.
inline constexpr std::string_view kNoticeKept =
    "시험 결과를 서버로 보내지 못했습니다.\n결과는 이 컴퓨터에 저장되었고, 다음에 시험 프로그램을 "
    "실행할 때 자동으로 전송됩니다.\n화면을 클릭하면 종료합니다.";
inline constexpr std::string_view kNoticeNotKept =
    "시험 결과를 서버로 보내지 못했고, 이 컴퓨터에 저장하지도 못했습니다.\n선생님께 알려 "
    "주세요.\n화면을 클릭하면 종료합니다.";
// The server answered that it will not take this result (a 4xx status): it is not sent again.
inline constexpr std::string_view kNoticeRefused =
    "서버가 시험 결과를 받지 않았습니다.\n결과는 이 컴퓨터에 보관되어 있습니다. 선생님께 알려 "
    "주세요.\n화면을 클릭하면 종료합니다.";

// The caption of the test client's own message boxes (the close question keeps the system's).
inline constexpr std::string_view kMessageCaption = "영문법 테스트";

// The close spot of the question screen.
inline constexpr std::string_view kAskToClose = "현재 영문법 테스트를 종료하시겠습니까?";

// At start, when this computer keeps the answers of the same test from a start that did not end
// (a crash, a killed program, a power cut): go on, or begin again from question 1.
inline constexpr std::string_view kResumeContinue = "이어서 하기";
inline constexpr std::string_view kResumeStartOver = "처음부터";
inline std::string ElapsedText(std::int64_t ms) {
    const std::int64_t seconds = ms < 0 ? 0 : ms / 1000;
    std::string text;
    if (seconds >= 3600) {
        text += std::to_string(seconds / 3600) + "시간 ";
    }
    if (seconds >= 60) {
        text += std::to_string(seconds / 60 % 60) + "분 ";
    }
    return text + std::to_string(seconds % 60) + "초";
}
inline std::string ResumeQuestion(int answered, int questionCount, std::int64_t clockMs) {
    const std::string next = answered < questionCount
                                 ? std::to_string(answered + 1) + "번 문제부터 계속합니다."
                                 : "시험 결과를 보냅니다.";
    return "끝나지 않은 시험이 있습니다.\n전체 " + std::to_string(questionCount) + "문제 중 " +
           std::to_string(answered) + "문제를 풀었습니다 (걸린 시간 " + ElapsedText(clockMs) +
           ").\n\n[" + std::string(kResumeContinue) + "]: " + next + "\n[" +
           std::string(kResumeStartOver) + "]: 지금까지의 답을 지우고 1번 문제부터 다시 풉니다.";
}

// Why a study log request failed, for the run log (">>>ERR=" + reason).
inline constexpr std::string_view kBadAddress = "잘못된 주소: ";  // + the address's fault
inline constexpr std::string_view kTimedOut = "시간 초과";

}  // namespace zunta::testclient::messages
