/*
 * Turns a graded run into the study-log request. ScoreTest totals the points and builds odap,
 * StudyLogTarget places odap in the encoded query, and ServerAddress puts the server in front.
 * IsStudyLogTarget checks outbox lines against the same shape.
 */
#include "testclient/core/study_log.h"

#include "zunta/text.h"
#include "zunta/url_encode.h"

namespace zunta::testclient {

std::string EncodeWrongAnswer(std::string_view answer) {
    // Replaces any "&" or "=" still present in UrlEncode's output.
    return ReplaceAll(ReplaceAll(UrlEncode(answer), "&", "%26"), "=", "%3D");
}

std::string ScoreTest(TestRunState& state) {
    state.TotalPoint = 0;
    state.OXMarks.clear();
    std::string answers;
    for (int n = 1; n <= state.QCount; ++n) {
        const auto i = static_cast<std::size_t>(n - 1);
        state.TotalPoint += state.QPoint[i];
        // A point of 0 or less counts as wrong. For example, QPoint {1,0,2} gives TotalPoint 3,
        // marks "OXO" and one "&qa2=" pair.
        if (state.QPoint[i] <= 0) {
            state.OXMarks += 'X';
            answers += "&qa" + std::to_string(n) + "=" + EncodeWrongAnswer(state.QWrongAnswer[i]);
        } else {
            state.OXMarks += 'O';
        }
    }
    return state.OXMarks + answers;
}

std::string StudyLogTarget(const TestRunState& state, std::string_view odap) {
    std::string target(kStudyLogPath);
    target += "?idkey=" + state.IdKey + "&testidkey=" + state.TestIdKey + "&uid=" + state.Uid +
              "&tcnt=" + std::to_string(state.QCount) +
              "&scnt=" + std::to_string(state.TotalPoint) + "&stat=Y&odap=";
    target += odap;
    // The whole target, odap included, passes through UrlEncode once.
    return UrlEncode(target);
}

bool IsStudyLogTarget(std::string_view target) {
    const std::string start = std::string(kStudyLogPath) + "?idkey=";
    if (target.substr(0, start.size()) != start) {
        return false;
    }
    const auto upperHex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); };
    for (std::size_t i = 0; i < target.size(); ++i) {
        if (target[i] == '%') {
            // A "%" needs two more bytes: in "AB%4", at i=2 we have i+2=4 >= 4, so the target is
            // rejected. Otherwise i += 2 skips the two digits.
            if (i + 2 >= target.size() || !upperHex(target[i + 1]) || !upperHex(target[i + 2])) {
                return false;
            }
            i += 2;
        } else if (!IsUrlPassThrough(static_cast<unsigned char>(target[i]))) {
            return false;
        }
    }
    return true;
}

std::string ServerAddress(std::string_view serverBase, std::string_view target) {
    return UrlEncode(serverBase) + std::string(target);
}

std::string StudyLogAddress(std::string_view serverBase, const TestRunState& state,
                            std::string_view odap) {
    return ServerAddress(serverBase, StudyLogTarget(state, odap));
}

}  // namespace zunta::testclient
