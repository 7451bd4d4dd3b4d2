/*
 * Turns control bodies into armed faults and keeps them by path. ParseFaultControl decodes the
 * form pairs and checks the path, the count and the values each mode needs. It returns either an
 * ArmedFault or a Korean message. FaultBoard holds one Fault per path under a mutex: Arm replaces,
 * and Take hands out a copy and uses up one count.
 */
#include "devserver/faults.h"

#include <charconv>
#include <utility>

#include "devserver/query.h"

namespace zunta::devserver {
namespace {

// A whole decimal number within [low, high], or nothing.
std::optional<int> Number(std::string_view text, int low, int high) {
    // from_chars must consume the whole text, so "", "12a" and " 5" are refused. For example,
    // Number("302", 300, 599) gives 302, while "250" or "-1" falls outside the range and gives
    // nothing.
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < low || value > high) {
        return std::nullopt;
    }
    return value;
}

ParsedFault Refuse(std::string message) {
    return {std::nullopt, std::move(message)};
}

}  // namespace

ParsedFault ParseFaultControl(std::string_view body) {
    const std::vector<QueryPair> pairs = SplitQuery(body);
    const auto value = [&](std::string_view name) {
        return PercentDecode(QueryValue(pairs, name));
    };
    ArmedFault armed;
    armed.path = value("path");
    // A missing path decodes to an empty string and is refused here.
    if (armed.path.empty() || armed.path[0] != '/') {
        return Refuse("path가 없거나 \"/\"로 시작하지 않습니다 (예: path=/admin/api_getdata.php)");
    }
    // This is a prefix test. Handle routes control paths before it looks up faults, so a fault
    // armed on them could never fire.
    if (armed.path.rfind("/_control/", 0) == 0) {
        return Refuse("제어 경로 /_control/ 에는 장애를 걸 수 없습니다");
    }
    const std::string count = value("count");
    // Without a count, the default of 1 in Fault stays.
    if (!count.empty()) {
        const std::optional<int> n = Number(count, 1, kMaxFaultCount);
        if (!n) {
            return Refuse("count는 1부터 " + std::to_string(kMaxFaultCount) +
                          "까지의 정수여야 합니다: " + count);
        }
        armed.fault.count = *n;
    }
    const std::string mode = value("mode");
    if (mode == "delay") {
        const std::optional<int> ms = Number(value("ms"), 0, kMaxFaultDelayMs);
        if (!ms) {
            return Refuse("delay에는 ms=0부터 " + std::to_string(kMaxFaultDelayMs) +
                          "까지의 밀리초가 필요합니다");
        }
        armed.fault.mode = FaultMode::Delay;
        armed.fault.delayMs = *ms;
    } else if (mode == "status") {
        // The range leaves out 2xx, so a status fault always differs from a normal answer.
        const std::optional<int> status = Number(value("status"), 300, 599);
        if (!status) {
            return Refuse(
                "status에는 status=300부터 599까지의 상태 코드가 필요합니다 (예: 302, 404, 500)");
        }
        armed.fault.mode = FaultMode::Status;
        armed.fault.status = *status;
        // The location is optional. When it is empty, Handle redirects to the request's own
        // target.
        armed.fault.location = value("location");
    } else if (mode == "stall") {
        armed.fault.mode = FaultMode::Stall;
    } else if (mode == "close") {
        armed.fault.mode = FaultMode::Close;
    } else if (mode == "rst") {
        armed.fault.mode = FaultMode::Rst;
    } else if (mode == "empty") {
        armed.fault.mode = FaultMode::Empty;
    } else if (mode == "cut") {
        armed.fault.mode = FaultMode::Cut;
    } else {
        // A missing mode decodes to "" and ends up here as well.
        return Refuse("알 수 없는 mode입니다: \"" + mode +
                      "\" (delay, stall, close, rst, status, empty, cut 중 하나)");
    }
    return {std::move(armed), {}};
}

void FaultBoard::Arm(ArmedFault armed) {
    std::lock_guard lock(mutex_);
    // Arming the same path again replaces the whole fault, its remaining count included.
    faults_[std::move(armed.path)] = std::move(armed.fault);
}

void FaultBoard::Reset() {
    std::lock_guard lock(mutex_);
    faults_.clear();
}

std::optional<Fault> FaultBoard::Take(const std::string& path) {
    std::lock_guard lock(mutex_);
    const auto it = faults_.find(path);
    if (it == faults_.end()) {
        return std::nullopt;
    }
    // The copy is taken before the decrement, so the caller sees the count as it was before this
    // use.
    Fault fault = it->second;
    // With count 3, three Takes return the fault and the third erases it; a fourth returns
    // nothing.
    if (--it->second.count <= 0) {
        faults_.erase(it);
    }
    return fault;
}

}  // namespace zunta::devserver
