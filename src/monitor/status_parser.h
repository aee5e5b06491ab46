// The status script's output turned into the `ServerStatus` record: a pure, lenient parser.
// Whatever cannot be read becomes a zero, an empty text or an empty list (with a warning for the
// CPU, memory, disk and process groups); only output without a trace of the script fails.
#pragma once

#include "base/json.h"
#include "base/result.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vaxel {

struct MemoryStatus {
    std::uint64_t total_bytes = 0;
    std::uint64_t used_bytes = 0;
    std::uint64_t available_bytes = 0;
    double usage_percent = 0;
    std::uint64_t swap_total_bytes = 0;
    std::uint64_t swap_used_bytes = 0;
    double swap_usage_percent = 0;
};

struct DiskUsage {
    std::string filesystem;
    std::string mount_point;
    std::uint64_t total_bytes = 0;
    std::uint64_t used_bytes = 0;
    std::uint64_t available_bytes = 0;
    double usage_percent = 0;
};

struct ProcessEntry {
    std::uint32_t pid = 0;
    std::uint32_t ppid = 0;
    std::string user;
    double cpu_percent = 0;
    double memory_percent = 0;
    std::uint64_t rss_kb = 0;
    std::string name;
    std::string command;
};

struct ServerStatus {
    std::uint64_t collected_at = 0;
    std::string hostname;
    std::string kernel;
    std::uint64_t uptime_seconds = 0;
    double load_average[3] = {0, 0, 0};
    std::uint32_t cpu_cores = 0;
    std::string cpu_model;
    double cpu_usage_percent = 0;
    MemoryStatus memory;
    std::vector<DiskUsage> disks;
    std::vector<ProcessEntry> processes;
    std::vector<std::string> warnings;
};

struct CpuSample {
    std::uint64_t total = 0;
    std::uint64_t idle = 0;
};

// Section name to its lines, each followed by one line feed.
using StatusSections = std::map<std::string, std::string, std::less<>>;

// Number readers: a whole token or nothing. Unsigned: an optional "+" and digits, in range.
// Decimal: optional sign, digits, optional fraction and exponent; read without the locale; a
// value too large for a double is an infinity.
std::optional<std::uint64_t> read_unsigned64(std::string_view token);
std::optional<std::uint32_t> read_unsigned32(std::string_view token);
std::optional<double> read_decimal(std::string_view token);

// The pieces of a text between runs of white space.
std::vector<std::string_view> split_tokens(std::string_view text);

StatusSections split_sections(std::string_view output);
std::optional<CpuSample> parse_cpu_stat_sample(const std::string *section);
std::optional<double> parse_load_value(std::string_view token);

// Given the trimmed standard output of the script.
Result<ServerStatus> parse_server_status_output(std::string_view output);

// The JSON form the front end reads; a number that is not finite is written as null.
Json server_status_json(const ServerStatus &status);

} // namespace vaxel
