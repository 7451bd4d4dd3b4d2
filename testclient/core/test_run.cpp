#include "testclient/core/test_run.h"

#include <charconv>
#include <limits>

#include "testclient/core/messages.h"
#include "testclient/core/progress.h"
#include "zunta/package.h"
#include "zunta/platform/files.h"
#include "zunta/text.h"

namespace zunta::testclient {
namespace {

LoadResult Fail(LoadError error, std::string message) {
    return {error, std::move(message)};
}

std::string PathText(const std::filesystem::path& path) {
    const auto text = path.u8string();
    return std::string(text.begin(), text.end());
}

// The lines of the question list as a reader of the package counts them. A line break right
// behind <QLIST> (the tag on a line of its own, as servers write it) gives the list an empty
// first line, which holds question 1 but is no line the reader sees.
std::size_t WrittenLineCount(const std::vector<std::string>& questionList) {
    const bool openingBreak = !questionList.empty() && questionList.front().empty();
    return questionList.size() - (openingBreak ? 1 : 0);
}

}  // namespace

QuestionCount ReadQuestionCount(std::string_view text) {
    using Reading = QuestionCount::Reading;
    const std::string trimmed = Trim(text);
    if (trimmed.empty()) {
        return {Reading::Missing, 0};
    }
    std::string_view digits = trimmed;
    if (digits.front() == '+') {
        digits.remove_prefix(1);  // from_chars takes a "-" but not a "+"
        if (!digits.empty() && digits.front() == '-') {
            return {Reading::NotANumber, 0};
        }
    }
    int value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (digits.empty() || end != digits.data() + digits.size() ||
        (ec != std::errc() && ec != std::errc::result_out_of_range)) {
        return {Reading::NotANumber, 0};
    }
    // Digits beyond an int are a number too, only far too large (or small) a one.
    if (ec == std::errc::result_out_of_range || value < 0 || value > kMaxQuestions) {
        return {Reading::OutOfRange, 0};
    }
    return {Reading::Number, value};
}

ParsedPackage ParseStudyPackage(std::string_view packageText) {
    ParsedPackage parsed;
    const PackageIndex index(packageText);
    TestRunState& next = parsed.state;
    next.Subject = index.Tag("SUBJECT");
    next.Uid = index.Tag("UID");
    next.IdKey = index.Tag("IDKEY");
    next.TestIdKey = index.Tag("TESTIDKEY");
    next.QImageList = PictureLines(index.Tag("QDATA"));
    next.QList = SplitLines(index.Tag("QLIST"));
    parsed.questionListAsSent = next.QList;
    const std::string countText = index.Tag("QCOUNT");
    const QuestionCount count = ReadQuestionCount(countText);
    next.QCount = count.value;

    // A package without a count it can run would otherwise pass for a finished test of 0
    // questions and report a result of 0 out of 0.
    switch (count.reading) {
        case QuestionCount::Reading::Number:
            break;
        case QuestionCount::Reading::Missing:
        case QuestionCount::Reading::NotANumber:
            parsed.result = Fail(LoadError::NoCount, messages::QuestionCountMissing());
            return parsed;
        case QuestionCount::Reading::OutOfRange:
            parsed.result = Fail(LoadError::BadCount,
                                 messages::QuestionCountOutOfRange(Trim(countText), kMaxQuestions));
            return parsed;
    }
    // Checked before anything is sized from the count.
    if (static_cast<std::size_t>(next.QCount) > next.QList.size()) {
        parsed.result =
            Fail(LoadError::ShortQuestionList,
                 messages::ShortQuestionList(next.QCount, WrittenLineCount(next.QList)));
        return parsed;
    }
    for (int n = 1; n <= next.QCount; ++n) {
        next.QList[static_cast<std::size_t>(n - 1)] = index.Question(n);
    }
    return parsed;
}

TestRun::TestRun(std::filesystem::path appDir) {
    state_.AppDir = std::move(appDir);
}

std::string TestRun::Caption() const {
    return loaded_ ? "::: ZUNTA [" + state_.Subject + "]" : "::: ZUNTA TEST";
}

LoadResult TestRun::LoadStudyPackage() {
    const std::filesystem::path media = MediaDir();
    const std::filesystem::path packagePath = media / "MyDataStudy.txt";

    const platform::ReadResult file = platform::ReadWholeFile(packagePath, kMaxPackageBytes);
    switch (file.status) {
        case platform::ReadStatus::Ok:
            break;
        case platform::ReadStatus::Missing:
            return Fail(LoadError::FileMissing, messages::PackageMissing(PathText(packagePath)));
        case platform::ReadStatus::Unreadable:
            return Fail(LoadError::FileUnreadable,
                        messages::PackageUnreadable(PathText(packagePath)));
        case platform::ReadStatus::TooLarge:
            return Fail(
                LoadError::FileTooLarge,
                messages::PackageTooLarge(kMaxPackageBytes / (1024 * 1024), PathText(packagePath)));
    }

    const DecodedPackage decoded = DecodeStudyPackageFile(file.bytes);
    if (decoded.brokenUtf8) {
        // Reading it as an empty test would report a finished test of 0 questions.
        return Fail(LoadError::BrokenText, messages::PackageBroken(PathText(packagePath)));
    }
    if (Trim(decoded.text).empty()) {
        return Fail(LoadError::EmptyPackage, messages::PackageEmpty(PathText(packagePath)));
    }
    const std::string& package = decoded.text;
    ParsedPackage parsed = ParseStudyPackage(package);
    TestRunState& next = parsed.state;
    next.AppDir = state_.AppDir;

    // The picture list and the question list as sent are saved before the count is checked
    // against the list; the loaded question list only once it holds every question.
    const auto save = [&media](const char* name, const std::vector<std::string>& lines) {
        return platform::WriteFileReplacing(media / name, JoinLines(lines))
                   ? LoadResult{}
                   : Fail(LoadError::MediaNotWritable,
                          messages::MediaNotWritable(PathText(media / name)));
    };
    if (LoadResult saved = save("TempImg.txt", next.QImageList); !saved.ok()) {
        return saved;
    }
    if (LoadResult saved = save("MyQList.txt", parsed.questionListAsSent); !saved.ok()) {
        return saved;
    }
    if (!parsed.result.ok()) {
        return parsed.result;
    }
    if (LoadResult saved = save("TempQData.txt", next.QList); !saved.ok()) {
        return saved;
    }

    next.QNo = 1;
    next.QPoint.assign(static_cast<std::size_t>(next.QCount), 0);
    next.QWrongAnswer.assign(static_cast<std::size_t>(next.QCount), std::string());
    next.TotalPoint = 0;

    state_ = std::move(next);
    loaded_ = true;
    packageHash_ = Fnv1a64(package);
    log_.Append(package);
    log_.AppendUtf8("-- 총 문제수=" + std::to_string(state_.QCount));
    return {};
}

}  // namespace zunta::testclient
