/*
 * Builds the package request address from the launch list and turns the server's tagged reply into
 * the four media files the test client reads. It writes those files under the install folder and
 * forms the command that starts the test client with the same launch list.
 */
#include "launcher/core/package_fetch.h"

#include "launcher/core/launch_params.h"
#include "zunta/platform/codepage.h"
#include "zunta/platform/files.h"
#include "zunta/text.h"
#include "zunta/url_encode.h"

namespace zunta::launcher {

std::string PackageRequestAddress(std::string_view baseAddress, std::string_view launchList) {
    std::string address(baseAddress);
    address += "/admin/api_getdata.php?cmd=ADD&mode=view";
    // IDKEY and SNO are URL-encoded here, while UID and CHK in the work address below go in as
    // they stand.
    address += "&idkey=" + UrlEncode(GetParamValue(launchList, "IDKEY"));
    address += "&sno=" + UrlEncode(GetParamValue(launchList, "SNO"));
    address += "&cate=1&page=1&";
    return address;
}

std::vector<MediaFile> BuildMediaFiles(std::string_view baseAddress, std::string_view reply,
                                       std::string_view launchList) {
    const std::string bookKey = Trim(TextBetweenTags(reply, "<IDKEY>", "</IDKEY>"));
    std::vector<std::string> lines =
        SplitLines(Trim(TextBetweenTags(reply, "<QLIST>", "</QLIST>")));
    for (std::string& line : lines) {
        // Only the first comma of each line becomes '|': "a,b,c" turns into "a|b,c".
        if (const auto comma = line.find(','); comma != std::string::npos) {
            line[comma] = '|';
        }
    }
    const std::string title = Trim(TextBetweenTags(reply, "<SUBJECT>", "</SUBJECT>"));
    // <MYWORK>, <MYSTUDY> and <MYTIME> are written as literal text and are not replaced here.
    const std::string work = std::string(baseAddress) +
                             "/mytest/mytest_mywork.php?bookidkey=" + bookKey +
                             "&userid=" + GetParamValue(launchList, "UID") +
                             "&mywork=<MYWORK>&myall=<MYSTUDY>&mytime=<MYTIME>&uchecksum=" +
                             GetParamValue(launchList, "CHK");
    // Every file's text is converted from the ANSI code page to UTF-8. MyDataStudy.txt holds the
    // whole reply, with nothing else changed.
    return {
        {"MyDataStudy.txt", platform::AnsiToUtf8(reply)},
        {"MyVocaStudy.txt", platform::AnsiToUtf8(JoinLines(lines))},
        {"MyTitleStudy.txt", platform::AnsiToUtf8(title)},
        {"MyStudyStudy.txt", platform::AnsiToUtf8(work)},
    };
}

std::filesystem::path MediaFolder(const std::string& installFolder) {
    return std::filesystem::path(installFolder + "media");
}

bool WriteMediaFiles(const std::string& installFolder, const std::vector<MediaFile>& files) {
    // ok stays on the right of each &&, so a failed step never skips later ones. Every file is
    // tried, and any one failure makes the result false.
    bool ok = platform::CreateFolders(installFolder);
    const auto media = MediaFolder(installFolder);
    ok = platform::CreateFolders(media) && ok;
    for (const MediaFile& file : files) {
        ok = platform::WriteFileReplacing(media / file.name, file.bytes) && ok;
    }
    return ok;
}

platform::ProgramCommand TestClientCommand(const std::string& installFolder,
                                           std::string_view launchList) {
    const std::string program = installFolder + platform::ExecutableFileName("ZUNTA_Test");
    platform::ProgramCommand command;
    // The program and the list are each quoted in the one-text command line, and are also kept as
    // two separate arguments.
    command.commandLine = "\"" + program + "\" \"" + std::string(launchList) + "\"";
    command.arguments = {program, std::string(launchList)};
    return command;
}

}  // namespace zunta::launcher
