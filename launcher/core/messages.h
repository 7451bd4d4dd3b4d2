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
// The launcher could not copy the installed test client into the student's documents folder
// (disk full, a file held by another program).
inline constexpr char kTestClientNotSetUp[] =
    "시험 프로그램을 이 컴퓨터의 문서 폴더에 준비할 수 없습니다.\n저장 공간이 충분한지 확인하고 "
    "열려 있는 ZUNTA 프로그램을 모두 닫은 뒤 [다시 시도]를 눌러 주세요. 그래도 안 되면 "
    "선생님께 알려 주세요.";
// The school's proxy wanted a login and the student cancelled it or it was refused.
inline constexpr char kProxyLoginFailed[] =
    "학교 인터넷(프록시 서버)에 로그인하지 못했습니다.\n사용자 이름과 비밀번호를 확인한 뒤 [다시 "
    "시도]를 눌러 주세요. 모르면 선생님께 물어 보세요.";

// A start while a test is open (or another start is opening one): nothing is fetched, and the
// open test's window comes to the front behind this message.
inline constexpr char kTestAlreadyOpen[] =
    "시험이 이미 열려 있습니다.\n열려 있는 시험을 끝내거나 닫은 뒤에 새 시험을 시작해 "
    "주세요.\n[닫기]를 누르면 열려 있는 시험 창으로 돌아갑니다.";

// The buttons of the failure panel.
inline constexpr char kRetry[] = "다시 시도";
inline constexpr char kClose[] = "닫기";

}  // namespace zunta::launcher::messages
