// What the launcher tells the student, in one place so the set can be read and reviewed
// together. UTF-8; the window converts at the widget. Each failure says what went wrong and what
// to do next.
#pragma once

#include <string>

namespace zunta::launcher::messages {

// The package download and the start of the test client.
inline constexpr char kCannotConnect[] =
    "서버에 연결할 수 없습니다.\n인터넷 연결을 확인한 뒤 [다시 시도]를 눌러 주세요.";
inline constexpr char kTimedOut[] =
    "서버가 응답하지 않습니다(시간 초과).\n잠시 후 [다시 시도]를 눌러 주세요.";
inline constexpr char kTooSlow[] =
    "서버에서 시험 자료를 받는 데 시간이 너무 오래 걸립니다.\n잠시 후 [다시 시도]를 눌러 주세요.";
inline std::string ErrorStatus(int status) {
    return "서버가 오류를 알려 왔습니다(상태 " + std::to_string(status) +
           ").\n잠시 후 [다시 시도]를 눌러 주세요.";
}
inline constexpr char kConnectionBroken[] =
    "시험 자료를 받는 중에 서버와의 연결이 끊어졌습니다.\n[다시 시도]를 눌러 주세요.";
inline constexpr char kTooLarge[] =
    "서버가 보낸 시험 자료가 너무 커서 받을 수 없습니다.\n선생님께 알려 주세요.";
inline constexpr char kLinkTooLong[] =
    "시험 시작 주소가 너무 길어 시험을 시작할 수 없습니다.\n웹 페이지에서 시험을 다시 시작하고, "
    "그래도 안 되면 선생님께 알려 주세요.";
inline constexpr char kLinkNamesNoTest[] =
    "시험 시작 주소에 시험 정보가 들어 있지 않아 시험을 시작할 수 없습니다.\n웹 페이지에서 "
    "시험을 다시 시작하고, 그래도 안 되면 선생님께 알려 주세요.";
inline constexpr char kEmptyReply[] =
    "서버가 빈 시험 자료를 보내 왔습니다.\n잠시 후 [다시 시도]를 누르고, 그래도 안 되면 "
    "선생님께 알려 주세요.";
inline constexpr char kMediaNotWritable[] =
    "받은 시험 자료를 이 컴퓨터에 저장할 수 없습니다.\n저장 공간과 문서 폴더를 확인한 뒤 [다시 "
    "시도]를 눌러 주세요.";
inline constexpr char kTestClientNotStarted[] =
    "시험 프로그램(ZUNTA_Test)을 시작할 수 없습니다.\n프로그램을 다시 설치한 뒤 [다시 시도]를 "
    "누르거나 선생님께 알려 주세요.";

// The buttons of the failure panel.
inline constexpr char kRetry[] = "다시 시도";
inline constexpr char kClose[] = "닫기";

}  // namespace zunta::launcher::messages
