/*
 * Turns the command line into the launch parameter list and reads values from it. The raw command
 * line is split into arguments, argument 0 is replaced by the launcher's own path, and
 * JoinArguments joins the rest with "&". GetParamValue then finds a name only where BeginsPair
 * accepts that a pair begins there.
 */
#include "launcher/core/launch_params.h"

#include "zunta/text.h"

namespace zunta::launcher {

std::string JoinArguments(const std::vector<std::string>& arguments, std::size_t first,
                          std::size_t last) {
    std::string list;
    // Example: {path, "A=1", "B=2"} with first 1 and last 2 gives "&A=1&B=2".
    for (std::size_t i = first; i <= last && i < arguments.size(); ++i) {
        list += '&';
        list += arguments[i];
    }
    return list;
}

namespace {

// True when an occurrence of a name at `at` begins a pair of the list.
bool BeginsPair(std::string_view list, std::size_t at, std::size_t nameLength) {
    const std::size_t end = at + nameLength;
    // Searching for IDKEY in "IDKEYS=1" stops here, because the character after the match is 'S'.
    if (end < list.size() && list[end] != '=' && list[end] != '&') {
        return false;  // only part of a longer name
    }
    if (at == 0) {
        return true;
    }
    const char before = list[at - 1];
    if (before == '&') {
        return true;
    }
    if (before != ':' && before != '/' && before != '?') {
        return false;
    }
    // Behind the scheme prefix: still inside the first pair, and not inside its value.
    const std::size_t firstPairStart = list.front() == '&' ? 1 : 0;
    const std::string_view head = list.substr(firstPairStart, at - firstPairStart);
    return head.find('&') == std::string_view::npos && head.find('=') == std::string_view::npos;
}

}  // namespace

std::string GetParamValue(std::string_view list, std::string_view name) {
    const std::string copy = ReplaceAll(list, "%26", "&");
    std::string_view rest = copy;
    if (!name.empty()) {
        // Every occurrence is tried in turn, each search starting one past the last, until one
        // begins a pair.
        for (std::size_t at = copy.find(name); at != std::string::npos;
             at = copy.find(name, at + 1)) {
            if (BeginsPair(copy, at, name.size())) {
                rest = std::string_view(copy).substr(at);
                break;
            }
        }
    }
    // rest starts at the name. For "&IDKEY=5&SNO=7" and SNO it is "SNO=7": its first '&'-field is
    // "SNO=7", and the second '='-field of that is "7".
    return NthToken(NthToken(rest, "&", 1), "=", 2);
}

bool LaunchListNamesTest(std::string_view list) {
    return !Trim(GetParamValue(list, "IDKEY")).empty();
}

std::vector<std::string> SplitWindowsCommandLine(std::string_view commandLine) {
    std::vector<std::string> arguments;
    std::size_t i = 0;
    // Compared as unsigned, so bytes 128 and above, as in code page 949 text, never separate
    // arguments.
    const auto separator = [](char c) { return static_cast<unsigned char>(c) <= 32; };
    while (i < commandLine.size()) {
        while (i < commandLine.size() && separator(commandLine[i])) {
            ++i;
        }
        if (i == commandLine.size()) {
            break;
        }
        std::string argument;
        bool quoted = false;
        for (; i < commandLine.size(); ++i) {
            const char c = commandLine[i];
            // Quotes only toggle grouping and are never kept: a""b gives ab, and a quoted "C:\a
            // b.exe" stays one argument.
            if (c == '"') {
                quoted = !quoted;
            } else if (!quoted && separator(c)) {
                break;
            } else {
                argument += c;
            }
        }
        // A lone pair of quotes leaves an empty argument, which is dropped here.
        if (!argument.empty()) {
            arguments.push_back(std::move(argument));
        }
    }
    return arguments;
}

std::vector<std::string> LauncherArguments(const std::string& rawCommandLine,
                                           const std::vector<std::string>& argv,
                                           const std::string& ownProgramPath) {
    std::vector<std::string> arguments =
        rawCommandLine.empty() ? argv : SplitWindowsCommandLine(rawCommandLine);
    // Every result has an argument 0, so JoinArguments from index 1 sees only the real arguments.
    if (arguments.empty()) {
        arguments.push_back(ownProgramPath);
    } else {
        arguments.front() = ownProgramPath;
    }
    return arguments;
}

}  // namespace zunta::launcher
