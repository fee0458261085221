/*
 * Walks a folder's entries and answers from the first one that fits. An entry whose files are
 * missing or don't match is passed over. A folder that can't be opened sets the error code, which
 * ends the loop and gives nullopt or false.
 */
#include "platform/ui/MachineStatus.h"

#include <charconv>
#include <filesystem>
#include <fstream>

namespace ui {

namespace {

// The first line of a small sysfs file, or nothing.
std::optional<std::string> firstLine(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::string line;
    if (!in || !std::getline(in, line)) return std::nullopt;
    return line;
}

}  // namespace

std::optional<BatteryReading> readBattery(const std::string& powerSupplyDir) {
    std::error_code ec;
    std::filesystem::directory_iterator it(powerSupplyDir, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const std::filesystem::path& dir = it->path();
        if (firstLine(dir / "type") != "Battery") continue;
        // A missing "present" file doesn't rule the battery out; only a first line of "0" does.
        if (auto present = firstLine(dir / "present"); present && *present == "0") continue;
        const auto capacity = firstLine(dir / "capacity");
        if (!capacity) continue;
        int percent = -1;
        const char* b = capacity->data();
        // from_chars needs no terminator and stops at the first non-digit: "87" gives 87, while
        // "abc" and "250" are passed over.
        const auto [ptr, err] = std::from_chars(b, b + capacity->size(), percent);
        if (err != std::errc() || percent < 0 || percent > 100) continue;
        return BatteryReading{percent};
    }
    return std::nullopt;
}

bool wirelessLinkUp(const std::string& netDir) {
    std::error_code ec;
    std::filesystem::directory_iterator it(netDir, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const std::filesystem::path& dir = it->path();
        if (!std::filesystem::exists(dir / "wireless", ec)) continue;
        if (firstLine(dir / "operstate") == "up") return true;
    }
    return false;
}

}  // namespace ui
