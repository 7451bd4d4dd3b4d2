// The devserver's own paths through a real connection: packages, study logs, results, pictures.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testclient/core/study_log.h"
#include "tests/unit/devserver/server_fixture.h"
#include "zunta/package.h"
#include "zunta/platform/codepage.h"
#include "zunta/text.h"

namespace zunta::devserver::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Code page 949 as the organisation's server sends it: "한글" and the extended syllable "똠"
// (0x8C 0x63, whose trail byte is the letter "c"), CR LF breaks, the placeholder twice.
const std::string kPackage =
    "<SUBJECT>\xC7\xD1\xB1\xDB \x8C\x63</SUBJECT>\r\n<QCOUNT>1</QCOUNT>\r\n"
    "<QDATA>1={{BASE}}/pictures/7/q1.svg@@@BR@@@2={{BASE}}/pictures/7/q2.svg</QDATA>\r\n"
    "<Q1>1|2|0</Q1>\r\n";

// Stores kPackage as packages/7.txt, so idkey=7 in a request names it.
class PackageReplyTest : public DevServerTest {
  protected:
    void SetUp() override {
        // The base setup runs first, so the fixture is ready before the package is written beneath
        // root().
        DevServerTest::SetUp();
        WriteFile(root() / "packages" / "7.txt", kPackage);
    }
};

TEST_F(PackageReplyTest, AnswersTheStoredBytesWithTheServerAddressFilledIn) {
    const RawReply reply =
        Get("/admin/api_getdata.php?cmd=ADD&mode=view&idkey=7&sno=3&cate=1&page=1&");
    ASSERT_EQ(reply.status, 200);
    // The charset only labels the bytes; the body is not converted.
    EXPECT_EQ(reply.header("Content-Type"), "text/html; charset=euc-kr");
    // Only the placeholder changes. The CR LF breaks and the code page bytes come back exactly as
    // stored.
    EXPECT_EQ(reply.body, ReplaceAll(kPackage, "{{BASE}}", server_->baseUrl()));
    EXPECT_THAT(reply.body, HasSubstr("1=http://127.0.0.1:" + std::to_string(port()) +
                                      "/pictures/7/q1.svg@@@BR@@@"));
}

TEST_F(PackageReplyTest, AnUnknownKeyGetsAFailurePackageWithoutQuestions) {
    // The keys are: a missing file, an empty key, an encoded "../7", the file name itself, and an
    // encoded "<Q1>". Each one must get the failure package, never a file or an injected tag.
    for (const char* key : {"8", "", "..%2F7", "7.txt", "%3CQ1%3E"}) {
        const RawReply reply = Get(std::string("/admin/api_getdata.php?cmd=ADD&mode=view&idkey=") +
                                   key + "&sno=3&cate=1&page=1&");
        // Failure still comes back as 200 with a package, so the client learns of it from RESULT,
        // not from the status.
        ASSERT_EQ(reply.status, 200) << key;
        EXPECT_EQ(PackageTag(reply.body, "RESULT"), "FAIL") << key;
        EXPECT_EQ(PackageTag(reply.body, "QCOUNT"), "0") << key;
        EXPECT_EQ(PackageTag(reply.body, "Q1"), "") << key;
        EXPECT_THAT(platform::AnsiToUtf8(PackageTag(reply.body, "COMMENT")),
                    HasSubstr("찾을 수 없습니다"))
            << key;
    }
}

TEST_F(PackageReplyTest, ReadsThePackageAgainForEveryRequest) {
    // Overwriting the file after setup changes the next reply, so nothing is cached between
    // requests.
    WriteFile(root() / "packages" / "7.txt", "<SUBJECT>new</SUBJECT>");
    EXPECT_EQ(Get("/admin/api_getdata.php?idkey=7").body, "<SUBJECT>new</SUBJECT>");
}

// Builds the request exactly as the test client does, with its own encoding code.
std::string ClientStudyLog(const std::string& uidUtf8, std::vector<int> points,
                           std::vector<std::string> wrongUtf8) {
    // The state is built by hand, with no package loaded. The strings go into the code page as the
    // client would hold them.
    testclient::TestRunState state;
    state.IdKey = "1001";
    state.TestIdKey = "5001";
    state.Uid = platform::Utf8ToAnsi(uidUtf8);
    state.QCount = static_cast<int>(points.size());
    state.QPoint = std::move(points);
    for (const std::string& answer : wrongUtf8) {
        state.QWrongAnswer.push_back(platform::Utf8ToAnsi(answer));
    }
    // odap is derived from the points: {1, 0, 0, 0} gives "OXXX".
    const std::string odap = testclient::ScoreTest(state);
    // An empty base makes StudyLogAddress return only the target, ready for Get.
    return testclient::StudyLogAddress("", state, odap);
}

TEST_F(DevServerTest, RecordsTheStudyLogWithItsFieldsDecodedToUtf8) {
    const std::string target =
        ClientStudyLog("김 철수", {1, 0, 0, 0}, {"", "2,4", "가 & b=c%", ""});
    // The code page bytes of "가" were percent-encoded, and those escapes were encoded once more,
    // which puts "%25" before each pair.
    ASSERT_THAT(target, HasSubstr("%25B0%25A1"));  // "가" really went out encoded twice
    const RawReply reply = Get(target);
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, "OK");

    // The columns are read by index in this order, from 0 for raw_target to 9 for request_line.
    const auto logs = Query(
        "SELECT raw_target, idkey, testidkey, uid, tcnt, scnt, stat, odap, received_at, "
        "request_line FROM study_logs");
    ASSERT_EQ(logs.size(), 1u);
    // The target is stored exactly as received, and request_line is the whole first line without
    // its CR LF.
    EXPECT_EQ(logs[0][0], target);
    EXPECT_EQ(logs[0][9], "GET " + target + " HTTP/1.1");
    EXPECT_EQ(logs[0][1], "1001");
    EXPECT_EQ(logs[0][2], "5001");
    EXPECT_EQ(logs[0][3], "김 철수");
    // tcnt counts the four points; scnt counts the single 1.
    EXPECT_EQ(logs[0][4], "4");
    EXPECT_EQ(logs[0][5], "1");
    EXPECT_EQ(logs[0][6], "Y");
    EXPECT_EQ(logs[0][7], "OXXX");
    // The receive time is stored in UTC to the millisecond.
    EXPECT_THAT(logs[0][8],
                ::testing::MatchesRegex(
                    "[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3}Z"));
    // Each question scored 0 gets a row, even question 4 with its empty answer. Question 1, scored
    // 1, has no row.
    const std::vector<std::vector<std::string>> wrong = {
        {"2", "2,4"}, {"3", "가 & b=c%"}, {"4", ""}};
    EXPECT_EQ(Query("SELECT question, answer FROM wrong_answers ORDER BY question"), wrong);
}

// A study-log target whose request line ("GET " target " HTTP/1.1" CR LF) is `lineBytes` long.
std::string TargetOfLine(std::size_t lineBytes) {
    // start is 45 bytes long, which is why the cases use substr(45) as the qa1 value.
    const std::string start = "/admin/api_sendlog.php?idkey=long&odap=X&qa1=";
    // 15 is "GET " (4 bytes) plus " HTTP/1.1" (9) plus CR LF (2). For lineBytes 100 this gives 40
    // letters and an 85-byte target, and 4 + 85 + 9 + 2 = 100.
    return start + std::string(lineBytes - start.size() - 15, 'a');
}

TEST_F(DevServerTest, TakesEveryTargetTheClientMakesUpToTheLimitOfCommonServers) {
    struct Case {
        const char* name;
        std::string target;
        int status;
        std::vector<std::vector<std::string>> recorded;  // wrong answers
    };
    const Case cases[] = {
        // The client leaves "?" unencoded: it is legal in a query.
        {"question marks in a wrong answer",
         ClientStudyLog("u", {0}, {"why?? a?b"}),
         200,
         {{"1", "why?? a?b"}}},
        {"question marks in the other values",
         "/admin/api_sendlog.php?idkey=?7&odap=X?&qa1=%3F",
         200,
         {{"1", "?"}}},
        {"a request line of 8 KB with its line break",
         TargetOfLine(kMaxRequestLineBytes),
         200,
         {{"1", TargetOfLine(kMaxRequestLineBytes).substr(45)}}},
        {"one byte longer", TargetOfLine(kMaxRequestLineBytes + 1), 414, {}},
        // Read as it came: a line made longer by the server's own handling would get 414.
        {"question marks in the longest line",
         TargetOfLine(kMaxRequestLineBytes - 3) + "???",
         200,
         {{"1", TargetOfLine(kMaxRequestLineBytes - 3).substr(45) + "???"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The count taken before the request lets a refused case prove that it added no row.
        const auto before = Query("SELECT count(*) FROM study_logs");
        // Read up to the head: after a 414 the server keeps the connection for a while.
        RawConnection connection(port());
        connection.SendGet(c.target);
        EXPECT_EQ(ParseReply(connection.ReadHeadAndBody(0)).status, c.status);
        if (c.status != 200) {
            EXPECT_EQ(Query("SELECT count(*) FROM study_logs"), before);  // nothing recorded
            continue;
        }
        // The newest row holds the target byte for byte.
        EXPECT_EQ(Query("SELECT raw_target FROM study_logs ORDER BY id DESC LIMIT 1"),
                  (std::vector<std::vector<std::string>>{{c.target}}));
        EXPECT_EQ(Query("SELECT question, answer FROM wrong_answers WHERE log_id = "
                        "(SELECT max(id) FROM study_logs)"),
                  c.recorded);
    }
}

TEST_F(DevServerTest, RequestsSentBackToBackOnOneConnectionAreAllAnswered) {
    RawConnection connection(port());
    const std::string first = ClientStudyLog("u", {0}, {"first?"});
    const std::string second = ClientStudyLog("u", {0}, {"second?"});
    // Both requests go out in one write. The second one carries Connection: close, so the server
    // closes afterwards and ReadAll can return.
    connection.Send("GET " + first + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\nGET " + second +
                    " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    const std::string replies = connection.ReadAll();
    // rfind(..., 0) == 0 means the replies begin with a 200 status line; searching from offset 1
    // finds the second one.
    EXPECT_EQ(replies.rfind("HTTP/1.1 200 OK", 0), 0u) << replies;
    EXPECT_EQ(replies.find("HTTP/1.1 200 OK", 1) != std::string::npos, true) << replies;
    // Ordering by log_id shows both logs were recorded, in the order they were sent.
    EXPECT_EQ(Query("SELECT answer FROM wrong_answers ORDER BY log_id"),
              (std::vector<std::vector<std::string>>{{"first?"}, {"second?"}}));
}

TEST_F(DevServerTest, TheSameRequestTwiceIsStoredOnceAndAnsweredAlike) {
    const std::string target = ClientStudyLog("u1", {1, 0}, {"", "went"});
    const RawReply first = Get(target);
    // The first receive time is kept, so the repeated request neither adds a row nor updates the
    // time.
    const auto firstTime = Query("SELECT received_at FROM study_logs");
    const RawReply second = Get(target);
    EXPECT_EQ(second.status, first.status);
    EXPECT_EQ(second.body, first.body);
    EXPECT_EQ(Query("SELECT received_at FROM study_logs"), firstTime);
    // Only question 2, "went", has a wrong answer, and it was stored once.
    EXPECT_EQ(Query("SELECT count(*) FROM wrong_answers"),
              (std::vector<std::vector<std::string>>{{"1"}}));

    // Any other byte makes it another request.
    Get(ClientStudyLog("u1", {1, 0}, {"", "gone"}));
    // A single different answer byte makes a second log.
    EXPECT_EQ(Query("SELECT count(*) FROM study_logs"),
              (std::vector<std::vector<std::string>>{{"2"}}));
}

TEST_F(DevServerTest, ResultsListNewestFirstWithEveryValueEscaped) {
    // This plain log is sent first; the next one holds markup, quotes, "&" and a code page name.
    Get("/admin/api_sendlog.php?idkey=old&testidkey=1&uid=first&tcnt=1&scnt=1&stat=Y&odap=O");
    // qa1 is encoded twice, as the client encodes it, and is stored as "<b>".
    Get("/admin/api_sendlog.php?idkey=%3Cscript%3E&testidkey=%22x%27&uid=%B1%E8%26co"
        "&tcnt=2&scnt=0&stat=Y&odap=XX&qa1=%253Cb%253E&qa2=");

    const RawReply page = Get("/results");
    ASSERT_EQ(page.status, 200);
    EXPECT_EQ(page.header("Content-Type"), "text/html; charset=utf-8");
    EXPECT_THAT(page.body, HasSubstr("받은 학습 결과"));
    // Neither tag appears raw; each value is escaped inside its own cell.
    EXPECT_THAT(page.body, Not(HasSubstr("<script>")));
    EXPECT_THAT(page.body, Not(HasSubstr("<b>")));
    EXPECT_THAT(page.body, HasSubstr("<td>&lt;script&gt;</td>"));
    EXPECT_THAT(page.body, HasSubstr("<td>&quot;x&#39;</td>"));
    EXPECT_THAT(page.body, HasSubstr("<td>김&amp;co</td>"));
    // The score is shown as scnt/tcnt.
    EXPECT_THAT(page.body, HasSubstr("<td>0/2</td>"));
    // Wrong answers are listed as "N번: answer" pairs, and the empty qa2 is still listed.
    EXPECT_THAT(page.body, HasSubstr("1번: &lt;b&gt;, 2번: "));
    // The newest log comes first, before "first".
    EXPECT_LT(page.body.find("김&amp;co"), page.body.find("first"));

    const RawReply json = Get("/results.json");
    EXPECT_EQ(json.header("Content-Type"), "application/json; charset=utf-8");
    // JSON escapes only the double quote here; "&" and the apostrophe are left as they are.
    EXPECT_THAT(json.body, HasSubstr("\"uid\":\"김&co\""));
    EXPECT_THAT(json.body, HasSubstr("\"testidkey\":\"\\\"x'\""));
    EXPECT_THAT(json.body, HasSubstr("\"wrongAnswers\":{\"qa1\":\"<b>\",\"qa2\":\"\"}"));
    EXPECT_LT(json.body.find("김&co"), json.body.find("first"));
}

TEST_F(DevServerTest, ResultsSayWhenNothingWasRecorded) {
    EXPECT_THAT(Get("/results").body, HasSubstr("아직 받은 학습 결과가 없습니다"));
    // With no rows, the JSON is an empty array, "[\n]\n".
    EXPECT_EQ(Get("/results.json").body, "[\n]\n");
}

TEST_F(DevServerTest, ServesPicturesAndRefusesPathsOutOfTheirFolder) {
    WriteFile(root() / "pictures" / "7" / "q1.svg", "<svg/>");
    WriteFile(root() / "secret.txt", "secret");
    // A link inside pictures that leads back to root, used to test escaping through a symlink.
    std::filesystem::create_directory_symlink(root(), root() / "pictures" / "up");

    const RawReply picture = Get("/pictures/7/q1.svg");
    EXPECT_EQ(picture.status, 200);
    EXPECT_EQ(picture.header("Content-Type"), "image/svg+xml");
    EXPECT_EQ(picture.body, "<svg/>");
    // The path is percent-decoded: "%31" is "1".
    EXPECT_EQ(Get("/pictures/7/q%31.svg").body, "<svg/>");

    // Each of these must get 404: parent steps (plain or encoded), the link, a doubled slash, a
    // missing file, a folder and a backslash. No body may ever be secret.txt's.
    for (const char* target :
         {"/pictures/../secret.txt", "/pictures/%2e%2e/secret.txt", "/pictures/..%2fsecret.txt",
          "/pictures/7/../../secret.txt", "/pictures/up/secret.txt", "/pictures//etc/passwd",
          "/pictures/7/missing.svg", "/pictures/7", "/pictures/..%5csecret.txt"}) {
        const RawReply reply = Get(target);
        EXPECT_EQ(reply.status, 404) << target;
        EXPECT_NE(reply.body, "secret") << target;
    }
}

TEST_F(DevServerTest, OtherPathsAndMethodsAreRefusedPlainly) {
    // An unknown admin path gets 404; POST and HEAD to the log path get 405.
    EXPECT_EQ(Get("/admin/other.php").status, 404);
    EXPECT_EQ(RawPost(port(), "/admin/api_sendlog.php?idkey=1", "").status, 405);
    {
        RawConnection head(port());
        // Connection: close lets ReadAll return once the reply has arrived.
        head.Send("HEAD /admin/api_sendlog.php?idkey=2 HTTP/1.1\r\nConnection: close\r\n\r\n");
        EXPECT_EQ(ParseReply(head.ReadAll()).status, 405);
    }
    // No refused request recorded a log.
    EXPECT_EQ(Query("SELECT count(*) FROM study_logs"),
              (std::vector<std::vector<std::string>>{{"0"}}));
    // The root page links to the results page.
    EXPECT_THAT(Get("/").body, HasSubstr("href=\"/results\""));
}

}  // namespace
}  // namespace zunta::devserver::testing
