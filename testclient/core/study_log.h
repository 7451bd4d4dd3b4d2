// The study log: the score of a finished test and the one request that reports it to the
// organisation's web server.
#pragma once

#include <string>
#include <string_view>

#include "testclient/core/test_run.h"

namespace zunta::testclient {

// A wrong answer as it goes into the query: UrlEncode, and "&" and "=" escaped as well, so what
// a student typed can never add keys to the request. The whole address is encoded once more.
std::string EncodeWrongAnswer(std::string_view answer);

// Adds up TotalPoint and builds OXMarks from QPoint; returns odap: the marks followed by
// "&qaN=" + the encoded wrong answer for every wrongly answered question, in order.
std::string ScoreTest(TestRunState& state);

// The path of every study-log request.
inline constexpr std::string_view kStudyLogPath = "/admin/api_sendlog.php";

// The request target (path and query), already encoded as sent: "/admin/api_sendlog.php?idkey=..."
// passed through UrlEncode. This is what the outbox keeps.
std::string StudyLogTarget(const TestRunState& state, std::string_view odap);

// True for a target as StudyLogTarget makes it: the study-log path, a query that begins with
// "idkey=", and nothing but the bytes UrlEncode writes (the pass-through set and "%" with two
// upper-case hexadecimal digits), so no byte of it can end the path early or reach another host.
bool IsStudyLogTarget(std::string_view target);

// The address of `target` (which begins with "/") on the organisation's server: serverBase
// passed through UrlEncode, as the whole address always was, then the target. Every study-log
// request is sent to an address made here, so it can go to no other server.
std::string ServerAddress(std::string_view serverBase, std::string_view target);

// ServerAddress(serverBase, StudyLogTarget(state, odap)): bytes, to be sent without any further
// encoding.
std::string StudyLogAddress(std::string_view serverBase, const TestRunState& state,
                            std::string_view odap);

}  // namespace zunta::testclient
