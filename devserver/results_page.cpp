/*
 * Renders the stored study logs for people and for tests. ResultsHtml builds a Korean HTML page
 * with one table row per log, escaping every field. ResultsJson builds an array of objects that
 * carry the same fields plus the id, the request line and the raw target. Both keep the order of
 * the logs they are given.
 */
#include "devserver/results_page.h"

#include <cstdio>

#include "zunta/html.h"
#include "zunta/platform/codepage.h"

namespace zunta::devserver {
namespace {

// For example, {3,"가"} and {7,"12"} give "3번: 가, 7번: 12"; an empty list gives "".
std::string WrongAnswersText(const std::vector<WrongAnswer>& answers) {
    std::string text;
    for (const WrongAnswer& wrong : answers) {
        if (!text.empty()) {
            text += ", ";
        }
        text += std::to_string(wrong.question) + "번: " + wrong.answer;
    }
    return text;
}

std::string JsonString(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

}  // namespace

std::string ResultsHtml(const std::vector<StoredStudyLog>& logs) {
    std::string page =
        "<!DOCTYPE html>\n<html lang=\"ko\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<title>ZUNTA 학습 결과</title>\n"
        "<style>body{font-family:sans-serif;margin:2em}table{border-collapse:collapse}"
        "th,td{border:1px solid #999;padding:4px 8px;text-align:left}th{background:#eee}"
        "</style>\n</head>\n<body>\n<h1>받은 학습 결과</h1>\n";
    // With no logs, a sentence takes the place of an empty table.
    if (logs.empty()) {
        page += "<p>아직 받은 학습 결과가 없습니다.</p>\n";
    } else {
        // The count shown is the size of the list it was given; the limit of kResultsShown is
        // applied by the caller.
        page += "<p>최근 것부터 " + std::to_string(logs.size()) + "건 (최대 " +
                std::to_string(kResultsShown) + "건까지 보입니다)</p>\n";
        page +=
            "<table>\n<tr><th>받은 시각 (UTC)</th><th>학생 (uid)</th><th>시험 (idkey)</th>"
            "<th>응시 (testidkey)</th><th>점수</th><th>정오표 (odap)</th><th>틀린 답</th></tr>\n";
        for (const StoredStudyLog& log : logs) {
            const StudyLogFields& f = log.fields;
            // Every field comes from a received request, and each one, the joined wrong answers
            // included, is HTML-escaped before it enters the page.
            page += "<tr><td>" + zunta::HtmlEscape(log.receivedAt) + "</td><td>" +
                    zunta::HtmlEscape(f.uid) + "</td><td>" + zunta::HtmlEscape(f.idkey) +
                    "</td><td>" + zunta::HtmlEscape(f.testidkey) + "</td><td>" +
                    zunta::HtmlEscape(f.scnt) + "/" + zunta::HtmlEscape(f.tcnt) + "</td><td>" +
                    zunta::HtmlEscape(f.odap) + "</td><td>" +
                    zunta::HtmlEscape(WrongAnswersText(f.wrongAnswers)) + "</td></tr>\n";
        }
        page += "</table>\n";
    }
    return page + "</body>\n</html>\n";
}

std::string ResultsJson(const std::vector<StoredStudyLog>& logs) {
    std::string json = "[";
    for (const StoredStudyLog& log : logs) {
        const StudyLogFields& f = log.fields;
        // "[" is the only byte before the first object, so a comma goes before every object but
        // the first.
        if (json.size() > 1) {
            json += ",";
        }
        json += "\n{\"id\":" + std::to_string(log.id) +
                ",\"receivedAt\":" + JsonString(log.receivedAt) +
                ",\"requestLine\":" + JsonString(platform::AnsiToUtf8(log.requestLine)) +
                ",\"rawTarget\":" + JsonString(platform::AnsiToUtf8(log.rawTarget)) +
                ",\"idkey\":" + JsonString(f.idkey) + ",\"testidkey\":" + JsonString(f.testidkey) +
                ",\"uid\":" + JsonString(f.uid) + ",\"tcnt\":" + JsonString(f.tcnt) +
                ",\"scnt\":" + JsonString(f.scnt) + ",\"stat\":" + JsonString(f.stat) +
                ",\"odap\":" + JsonString(f.odap) + ",\"wrongAnswers\":{";
        // Keys are "qa" plus the question number, e.g. {"qa3":"가","qa7":"12"}. Two answers with
        // the same number give a duplicate key.
        for (std::size_t i = 0; i < f.wrongAnswers.size(); ++i) {
            json += (i ? ",\"qa" : "\"qa") + std::to_string(f.wrongAnswers[i].question) +
                    "\":" + JsonString(f.wrongAnswers[i].answer);
        }
        json += "}}";
    }
    // With no logs, the result is "[\n]\n".
    return json + "\n]\n";
}

}  // namespace zunta::devserver
