// The sample test that ships with the devserver, read through the server with the programs'
// own package reader.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

#include "launcher/core/package_fetch.h"
#include "testclient/core/study_log.h"
#include "testclient/core/test_run.h"
#include "tests/unit/devserver/server_fixture.h"
#include "zunta/package.h"
#include "zunta/platform/codepage.h"
#include "zunta/platform/files.h"
#include "zunta/text.h"

namespace zunta::devserver::testing {
namespace {

using ::testing::StartsWith;

// The shipped devserver folder, fixed at build time; both tests read its packages and pictures
// where they lie, not copies.
const std::filesystem::path kDevserverDir = ZUNTA_DEVSERVER_DIR;

class SampleTest : public DevServerTest {
  protected:
    // Points the server at the devserver's shipped packages and pictures, so what is checked is
    // exactly what ships.
    void Configure(ServerOptions& options) override {
        options.packagesDir = kDevserverDir / "packages";
        options.picturesDir = kDevserverDir / "pictures";
    }
};

TEST_F(SampleTest, IsAKoreanTestWhosePicturesTheServerServes) {
    // idkey=1001 names packages/1001.txt, the file read below for comparison.
    const RawReply reply =
        Get("/admin/api_getdata.php?cmd=ADD&mode=view&idkey=1001&sno=1&cate=1&page=1&");
    ASSERT_EQ(reply.status, 200);
    // Reads at most 1 << 20 = 1048576 bytes, which is plenty for one package.
    const std::string stored =
        platform::ReadWholeFile(kDevserverDir / "packages" / "1001.txt", 1 << 20).bytes;
    // The reply is the stored bytes with every "{{BASE}}" replaced by this server's address; the
    // next line confirms that no placeholder was left unreplaced.
    EXPECT_EQ(reply.body, ReplaceAll(stored, "{{BASE}}", server_->baseUrl()));
    EXPECT_EQ(reply.body.find("{{BASE}}"), std::string::npos);

    // No conversion happens here: tags are read from the raw code page 949 bytes, and only SUBJECT
    // is turned into UTF-8 to compare it with a UTF-8 literal.
    const std::string& text = reply.body;  // code page 949, as the programs read it
    EXPECT_EQ(PackageTag(text, "RESULT"), "OK");
    EXPECT_EQ(PackageTag(text, "IDKEY"), "1001");
    EXPECT_EQ(platform::AnsiToUtf8(PackageTag(text, "SUBJECT")),
              "중학 영문법 2학년: 시제, 가정법, 비교");
    // std::stoi throws on a QCOUNT that is not a number, which fails the test.
    const int count = std::stoi(PackageTag(text, "QCOUNT"));
    ASSERT_EQ(count, 6);
    // QLIST may hold more lines than QCOUNT; six or more is enough.
    EXPECT_GE(SplitLines(PackageTag(text, "QLIST")).size(), 6u);

    // One label per question kind; the check after the loop needs all five kinds across the six
    // questions, so one kind appears twice.
    std::set<std::string> kinds;
    const std::vector<std::string> pictures = PictureLines(PackageTag(text, "QDATA"));
    for (int n = 1; n <= count; ++n) {
        const std::string entry = QuestionEntry(text, n);
        const std::string type = EntryType(entry);
        const std::string answer = EntryAnswer(entry);
        ASSERT_TRUE(type == "0" || type == "1") << entry;
        // Type "0" is a choice question, where a comma marks two choices (e.g. "1,3"). Type "1" is
        // a written answer: "O" or "X" is true/false, and otherwise AnswerPartCount tells one
        // blank from two.
        if (type == "0") {
            kinds.insert(answer.find(',') == std::string::npos ? "one choice" : "two choices");
        } else if (answer == "O" || answer == "X") {
            kinds.insert("O/X");
        } else {
            kinds.insert(AnswerPartCount(answer) == 2 ? "two blanks" : "one blank");
        }

        // Each picture must lie under this server's /pictures/1001/. Cutting off the base leaves
        // the path Get takes: base + "/pictures/1001/q6.svg" gives "/pictures/1001/q6.svg".
        const std::string picture = PictureFor(pictures, n);
        ASSERT_THAT(picture, StartsWith(server_->baseUrl() + "/pictures/1001/")) << n;
        const RawReply svg = Get(picture.substr(server_->baseUrl().size()));
        EXPECT_EQ(svg.status, 200) << picture;
        EXPECT_EQ(svg.header("Content-Type"), "image/svg+xml") << picture;
        EXPECT_THAT(svg.body, StartsWith("<svg ")) << picture;
    }
    EXPECT_EQ(kinds, (std::set<std::string>{"one choice", "two choices", "O/X", "one blank",
                                            "two blanks"}));
}

// The road of the sample through the launcher's and the test client's own code: the request
// the launcher builds, the media files it writes, the client's loading and its study log.
TEST_F(SampleTest, TravelsThroughTheLauncherAndTheTestClientToTheResults) {
    const std::string base = server_->baseUrl();
    // The launch list is passed as the launcher receives it. The assertion below makes sure the
    // address starts with base, so cutting off base leaves a path.
    const std::string address =
        launcher::PackageRequestAddress(base, "&zurun:UID=student01&CHK=abc&IDKEY=1001&SNO=1");
    ASSERT_THAT(address, StartsWith(base));
    const RawReply reply = Get(address.substr(base.size()));
    ASSERT_EQ(reply.status, 200);

    // The launcher is given a string prefix that ends in "/", and the client is given the same
    // folder as a path. This way the client loads exactly the files the launcher wrote.
    const std::string install = (root() / "ZUNTA").string() + "/";
    ASSERT_TRUE(launcher::WriteMediaFiles(
        install, launcher::BuildMediaFiles(base, reply.body, "&zurun:UID=student01")));
    testclient::TestRun run(root() / "ZUNTA");
    const testclient::LoadResult loaded = run.LoadStudyPackage();
    ASSERT_TRUE(loaded.ok()) << loaded.message;
    testclient::TestRunState& state = run.State();
    // Six questions, and question 6's picture carries this server's address. This shows the
    // written files kept the package's lists with the placeholder filled in.
    ASSERT_EQ(state.QCount, 6);
    EXPECT_EQ(PictureFor(state.QImageList, 6), base + "/pictures/1001/q6.svg");

    // Questions 3 and 4 wrong, with the answers a student would type.
    state.QPoint = {1, 1, 0, 0, 1, 1};
    // Wrong answers are held in the code page, as the client holds them; right answers stay empty.
    state.QWrongAnswer = {"", "", platform::Utf8ToAnsi("was@@will 날다"), "1,3", "", ""};
    // ScoreTest turns the points into odap: {1, 1, 0, 0, 1, 1} gives "OOXXOO", and four points
    // give scnt 4.
    const std::string log = testclient::StudyLogAddress(base, state, testclient::ScoreTest(state));
    // "OK" is the server's answer to a study log it accepted.
    ASSERT_EQ(Get(log.substr(base.size())).body, "OK");

    // Every value here reached the server through the state the client loaded. The wrong answers
    // come back as UTF-8, and only questions 3 and 4, the wrong ones, carry text.
    const std::string json = Get("/results.json").body;
    EXPECT_THAT(json, ::testing::HasSubstr("\"idkey\":\"1001\",\"testidkey\":\"5001\","
                                           "\"uid\":\"student01\",\"tcnt\":\"6\","
                                           "\"scnt\":\"4\",\"stat\":\"Y\",\"odap\":\"OOXXOO\","
                                           "\"wrongAnswers\":{\"qa3\":\"was@@will 날다\","
                                           "\"qa4\":\"1,3\"}"));
}

}  // namespace
}  // namespace zunta::devserver::testing
