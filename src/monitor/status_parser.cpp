/*
 * Turns the text printed by the status script into a ServerStatus, and that into JSON. The output
 * is first split into named sections, and each figure is read from its own section. A missing or
 * unreadable figure becomes a zero, a blank or an absent list entry and does not stop the rest;
 * CPU, memory, disks and processes also leave a warning when nothing usable was found. Only output
 * with neither a host name section nor a second CPU sample is refused. Tokens and lines are views,
 * so the text they were cut from must outlive them.
 */
#include "monitor/status_parser.h"

#include "base/ids.h"
#include "base/text.h"
#include "monitor/messages.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace vaxel {

namespace t = monitor_text;

namespace {

constexpr std::uint64_t k_u64_max = std::numeric_limits<std::uint64_t>::max();
// Caps both lists. Disks are sorted before the cut, while processes are taken in the order
// received.
constexpr std::size_t k_list_limit = 12;

// Compares against the room left above `b`, because the sum itself could already have wrapped.
std::uint64_t add_saturating(std::uint64_t a, std::uint64_t b) {
    return a > k_u64_max - b ? k_u64_max : a + b;
}

std::uint64_t sub_saturating(std::uint64_t a, std::uint64_t b) {
    return a > b ? a - b : 0;
}

// The limit is 2^54 - 1 KiB: one more would be 2^64 bytes, which wraps to 0, so it is held to the
// largest value.
std::uint64_t kib_to_bytes(std::uint64_t kib) {
    return kib > k_u64_max / 1024 ? k_u64_max : kib * 1024;
}

// A zero whole gives 0 instead of a division by zero, and a part larger than the whole is held to
// 100. For 3 of 8 the result is 37.5.
double share_percent(std::uint64_t part, std::uint64_t whole) {
    if (whole == 0)
        return 0;
    return std::min(100.0, double(part) / double(whole) * 100.0);
}

// std::isdigit is undefined for a negative char, which a byte of UTF-8 text can be.
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Takes a token only if all of it is a number: "12" and "+12" give 12, while "", "-1", "1.5" and
// "12K" give nothing. A value too large for T is refused, not clamped, so 4294967296 fails for 32
// bits.
template <typename T> std::optional<T> read_unsigned(std::string_view token) {
    // from_chars does not accept a leading plus, so it is dropped first.
    if (!token.empty() && token.front() == '+')
        token.remove_prefix(1);
    if (token.empty() || !std::all_of(token.begin(), token.end(), is_digit))
        return std::nullopt;
    T value{};
    auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), value);
    if (ec != std::errc() || end != token.data() + token.size())
        return std::nullopt;
    return value;
}

// For a decimal that from_chars found out of range: the power of ten of its first significant
// digit, saturated, tells an overflow (infinity) from an underflow (zero).
bool overflows(std::string_view mantissa, std::string_view exponent) {
    // In "0.00123e400" the first significant digit stands for 10^-3, and -3 + 400 = 397 is above
    // zero: an overflow. In "12.5e-400" it stands for 10^1, and 1 - 400 = -399: an underflow. The
    // sign of the sum is enough, because values near 1 are never out of range.
    long long power = 0;
    std::size_t point = mantissa.find('.');
    std::string_view whole = mantissa.substr(0, point);
    std::string_view fraction = point == std::string_view::npos ? "" : mantissa.substr(point + 1);
    std::size_t first = whole.find_first_not_of('0');
    if (first != std::string_view::npos) {
        power = (long long)(whole.size() - first) - 1;
    } else {
        std::size_t nonzero = fraction.find_first_not_of('0');
        if (nonzero == std::string_view::npos)
            return false;
        // The first place after the point is 10^-1, hence the extra 1.
        power = -(long long)nonzero - 1;
    }
    bool negative = !exponent.empty() && exponent.front() == '-';
    if (!exponent.empty() && (exponent.front() == '-' || exponent.front() == '+'))
        exponent.remove_prefix(1);
    long long e = 0;
    for (char c : exponent) {
        e = e * 10 + (c - '0');
        // Stopping here also keeps `e` from overflowing on a very long exponent.
        if (e > 1'000'000)
            break; // far beyond any double either way
    }
    return power + (negative ? -e : e) > 0;
}

// Joins with single spaces, so runs of white space in a mount point or a command line are not
// preserved. It gives an empty string when `from` is past the end.
std::string join_tokens(const std::vector<std::string_view> &tokens, std::size_t from) {
    std::string joined;
    for (std::size_t i = from; i < tokens.size(); ++i) {
        if (i > from)
            joined.push_back(' ');
        joined.append(tokens[i]);
    }
    return joined;
}

// Null means the section never appeared; an empty string means it appeared with no text.
const std::string *section(const StatusSections &sections, std::string_view name) {
    auto it = sections.find(name);
    return it == sections.end() ? nullptr : &it->second;
}

std::string trimmed_section(const StatusSections &sections, std::string_view name) {
    const std::string *text = section(sections, name);
    return text ? trim(*text) : std::string();
}

// A closing newline adds no empty line, but blank lines in between are kept: "a\n\nb\n" gives "a",
// "" and "b".
std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        lines.push_back(text.substr(0, end));
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

// Reads the first token and drops the fraction: "12345.67 54321.00" gives 12345. Missing,
// unreadable, zero and negative values all give 0.
std::uint64_t parse_uptime(const StatusSections &sections) {
    const std::string *text = section(sections, "UPTIME");
    if (!text)
        return 0;
    std::vector<std::string_view> tokens = split_tokens(*text);
    if (tokens.empty())
        return 0;
    std::optional<double> value = read_decimal(tokens.front());
    if (!value || !(*value > 0))
        return 0;
    // 2^64 as a double; anything from there on is held to the largest value before the cast.
    if (*value >= 18446744073709551616.0)
        return k_u64_max;
    return std::uint64_t(*value);
}

// Accepts two layouts. Text that starts with a decimal, such as "0.10 0.20 0.30 1/234 567", has
// the averages in its first three tokens. Anything else is taken as a sentence that ends with
// them. Places left over are set to 0.
void parse_load(const StatusSections &sections, double (&load)[3]) {
    std::string text = trimmed_section(sections, "LOAD");
    std::vector<std::string_view> tokens = split_tokens(text);
    std::vector<double> kept;
    if (!tokens.empty() && tokens.front().find('.') != std::string_view::npos) {
        for (std::size_t i = 0; i < tokens.size() && i < 3; ++i)
            if (std::optional<double> v = read_decimal(tokens[i]))
                kept.push_back(*v);
    } else {
        for (std::string_view token : tokens)
            if (std::optional<double> v = parse_load_value(token))
                kept.push_back(*v);
        // In "10:00 up 3 days, 2 users, load average: 0.10, 0.20, 0.30" the readable numbers are
        // 3, 2, 0.10, 0.20 and 0.30, so only the last three are the averages.
        if (kept.size() > 3)
            kept.erase(kept.begin(), kept.end() - 3);
    }
    for (std::size_t i = 0; i < 3; ++i)
        load[i] = i < kept.size() ? kept[i] : 0;
}

// The counters only grow, so usage is the share of non-idle time between two samples. If the total
// goes from 1000 to 1200 and idle from 800 to 950, then 150 of 200 was idle and the result is 25.
// On false, `percent` is 0.
bool parse_cpu_usage(const StatusSections &sections, double &percent) {
    std::optional<CpuSample> first = parse_cpu_stat_sample(section(sections, "CPU_SAMPLE1"));
    std::optional<CpuSample> second = parse_cpu_stat_sample(section(sections, "CPU_SAMPLE2"));
    percent = 0;
    // Must come before the subtractions, which are unsigned and would wrap if a counter went
    // backwards. Equal totals are refused too, as they would divide by zero.
    if (!first || !second || second->total <= first->total || second->idle < first->idle)
        return false;
    double total = double(second->total - first->total);
    double idle = double(second->idle - first->idle);
    percent = std::clamp((total - idle) / total * 100.0, 0.0, 100.0);
    return true;
}

bool parse_memory(const StatusSections &sections, MemoryStatus &memory) {
    std::map<std::string, std::uint64_t, std::less<>> values;
    if (const std::string *text = section(sections, "MEMINFO")) {
        for (std::string_view line : lines_of(*text)) {
            std::size_t colon = line.find(':');
            if (colon == std::string_view::npos)
                continue;
            std::vector<std::string_view> tokens = split_tokens(line.substr(colon + 1));
            std::optional<std::uint64_t> kib =
                tokens.empty() ? std::nullopt : read_unsigned64(tokens.front());
            // A line without a readable number leaves its key absent, so the fallbacks below
            // apply. A repeated key keeps its last value.
            if (kib)
                values[trim(line.substr(0, colon))] = kib_to_bytes(*kib);
        }
    }
    auto get = [&](std::string_view key) -> std::optional<std::uint64_t> {
        auto it = values.find(key);
        return it == values.end() ? std::nullopt : std::optional(it->second);
    };
    memory = {};
    std::uint64_t total = get("MemTotal").value_or(0);
    std::uint64_t available = 0;
    // Without MemAvailable, free, buffers and cached are added up: 1000 + 500 + 2500 of 8000 gives
    // 4000 available and 50 percent used. Either way the result is capped at the total, which
    // keeps the subtraction for used memory from wrapping.
    if (std::optional<std::uint64_t> stated = get("MemAvailable"))
        available = std::min(*stated, total);
    else
        available = std::min(
            add_saturating(add_saturating(get("MemFree").value_or(0), get("Buffers").value_or(0)),
                           get("Cached").value_or(0)),
            total);
    std::uint64_t swap_total = get("SwapTotal").value_or(0);
    std::optional<std::uint64_t> swap_free = get("SwapFree");
    // Swap is filled in before the total is checked, so it is reported even when this returns
    // false.
    memory.swap_total_bytes = swap_total;
    // Without a SwapFree line the whole swap counts as used; a free figure above the total gives
    // 0.
    memory.swap_used_bytes = swap_free ? sub_saturating(swap_total, *swap_free) : swap_total;
    memory.swap_usage_percent = share_percent(memory.swap_used_bytes, swap_total);
    if (total == 0)
        return false;
    memory.total_bytes = total;
    memory.available_bytes = available;
    memory.used_bytes = total - available;
    memory.usage_percent = share_percent(memory.used_bytes, total);
    return true;
}

// Compares the first column of the disk line. Names must match exactly, except loop devices, which
// match by prefix whatever their number.
bool virtual_filesystem(std::string_view fs) {
    static constexpr std::string_view k_virtual[] = {
        "shm",      "bpf",      "udev",      "none",       "proc",       "nsfs",       "tmpfs",
        "sysfs",    "ramfs",    "cgroup",    "mqueue",     "devpts",     "pstore",     "autofs",
        "cgroup2",  "debugfs",  "tracefs",   "fusectl",    "overlay",    "devtmpfs",   "efivarfs",
        "configfs", "squashfs", "hugetlbfs", "securityfs", "fuse.lxcfs", "fuse.portal"};
    return std::find(std::begin(k_virtual), std::end(k_virtual), fs) != std::end(k_virtual) ||
           fs.starts_with("/dev/loop");
}

// The prefixes end in a slash so that a mount such as "/devices" is not taken for one under
// "/dev". "/sys", "/dev" and "/proc" themselves therefore need the exact test.
bool hidden_mount(std::string_view mount) {
    if (mount == "/sys" || mount == "/dev" || mount == "/proc")
        return true;
    for (std::string_view prefix :
         {"/sys/", "/dev/", "/proc/", "/snap/", "/var/lib/docker/", "/var/lib/containerd/"})
        if (mount.starts_with(prefix))
            return true;
    return false;
}

// Columns are source, total, used, available, capacity and mount point, with sizes in KiB.
// "/dev/sda1 1000 250 700 27% /mnt/my disk" gives 1024000 total bytes and the mount point "/mnt/my
// disk". Its usage is 25, worked out from used and total and not taken from the capacity column.
std::optional<DiskUsage> parse_disk_line(std::string_view line) {
    std::vector<std::string_view> tokens = split_tokens(line);
    if (tokens.size() < 6)
        return std::nullopt;
    std::optional<std::uint64_t> total = read_unsigned64(tokens[1]);
    std::optional<std::uint64_t> used = read_unsigned64(tokens[2]);
    std::optional<std::uint64_t> available = read_unsigned64(tokens[3]);
    // Also drops a header line, whose column titles are not numbers.
    if (!total || !used || !available)
        return std::nullopt;
    std::string_view capacity = tokens[4];
    // The capacity is only checked, then thrown away: a token that is neither "-" nor a number
    // shows that the columns are not where they are expected.
    if (capacity != "-") {
        while (!capacity.empty() && capacity.back() == '%')
            capacity.remove_suffix(1);
        if (!read_decimal(capacity))
            return std::nullopt;
    }
    DiskUsage disk;
    disk.filesystem = std::string(tokens[0]);
    disk.mount_point = join_tokens(tokens, 5);
    if (virtual_filesystem(disk.filesystem) || hidden_mount(disk.mount_point) || *total == 0)
        return std::nullopt;
    disk.total_bytes = kib_to_bytes(*total);
    disk.used_bytes = kib_to_bytes(*used);
    disk.available_bytes = kib_to_bytes(*available);
    disk.usage_percent = share_percent(disk.used_bytes, disk.total_bytes);
    return disk;
}

std::vector<DiskUsage> parse_disks(const StatusSections &sections) {
    std::vector<DiskUsage> disks;
    if (const std::string *text = section(sections, "DISKS"))
        for (std::string_view line : lines_of(*text))
            if (std::optional<DiskUsage> disk = parse_disk_line(line))
                disks.push_back(std::move(*disk));
    // Largest first, so the cut below drops the smallest. The stable sort keeps disks of equal
    // size in the order the server listed them.
    std::stable_sort(disks.begin(), disks.end(), [](const DiskUsage &a, const DiskUsage &b) {
        return a.total_bytes > b.total_bytes;
    });
    if (disks.size() > k_list_limit)
        disks.resize(k_list_limit);
    return disks;
}

std::optional<ProcessEntry> parse_process_line(std::string_view line) {
    std::vector<std::string_view> tokens = split_tokens(line);
    if (tokens.size() < 7)
        return std::nullopt;
    std::optional<std::uint32_t> pid = read_unsigned32(tokens[0]);
    std::optional<std::uint32_t> ppid = read_unsigned32(tokens[1]);
    std::optional<double> cpu = read_decimal(tokens[3]);
    std::optional<double> mem = read_decimal(tokens[4]);
    std::optional<std::uint64_t> rss = read_unsigned64(tokens[5]);
    if (!pid || !ppid || !cpu || !mem || !rss)
        return std::nullopt;
    ProcessEntry entry;
    entry.pid = *pid;
    entry.ppid = *ppid;
    entry.user = std::string(tokens[2]);
    entry.cpu_percent = *cpu;
    entry.memory_percent = *mem;
    entry.rss_kb = *rss;
    entry.name = std::string(tokens[6]);
    // With exactly seven tokens there is no command line, so the name is shown in its place.
    entry.command = tokens.size() == 7 ? entry.name : join_tokens(tokens, 7);
    return entry;
}

std::vector<ProcessEntry> parse_processes(const StatusSections &sections) {
    std::vector<ProcessEntry> processes;
    if (const std::string *text = section(sections, "PROCESSES"))
        for (std::string_view line : lines_of(*text)) {
            // Counts accepted entries, not lines, so a header or an unreadable line does not use
            // up a place.
            if (processes.size() == k_list_limit)
                break;
            if (std::optional<ProcessEntry> entry = parse_process_line(line))
                processes.push_back(std::move(*entry));
        }
    return processes;
}

} // namespace

std::optional<std::uint64_t> read_unsigned64(std::string_view token) {
    return read_unsigned<std::uint64_t>(token);
}

std::optional<std::uint32_t> read_unsigned32(std::string_view token) {
    return read_unsigned<std::uint32_t>(token);
}

// Takes an optional sign, digits with an optional point, and an optional exponent: "5.", ".5" and
// "+1e3" pass, while ".", "1e" and "1.2x" do not. The whole token must match.
std::optional<double> read_decimal(std::string_view token) {
    // The pattern first: from_chars alone would also take "inf", "nan" and hexadecimal forms.
    std::string_view rest = token;
    bool negative = false;
    // The sign is set aside because from_chars refuses a plus; a minus is put back on return.
    if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
        negative = rest.front() == '-';
        rest.remove_prefix(1);
    }
    std::size_t i = 0;
    std::size_t digits = 0;
    while (i < rest.size() && is_digit(rest[i]))
        ++i, ++digits;
    if (i < rest.size() && rest[i] == '.') {
        ++i;
        while (i < rest.size() && is_digit(rest[i]))
            ++i, ++digits;
    }
    if (digits == 0)
        return std::nullopt;
    std::string_view mantissa = rest.substr(0, i);
    std::string_view exponent;
    if (i < rest.size() && (rest[i] == 'e' || rest[i] == 'E')) {
        std::size_t start = ++i;
        if (i < rest.size() && (rest[i] == '+' || rest[i] == '-'))
            ++i;
        std::size_t exponent_digits = 0;
        while (i < rest.size() && is_digit(rest[i]))
            ++i, ++exponent_digits;
        if (exponent_digits == 0)
            return std::nullopt;
        exponent = rest.substr(start, i - start);
    }
    if (i != rest.size())
        return std::nullopt;
    double value = 0;
    auto [end, ec] =
        std::from_chars(rest.data(), rest.data() + rest.size(), value, std::chars_format::general);
    // from_chars leaves `value` untouched when out of range, so the result is set here: "1e999"
    // becomes infinity and "1e-999" becomes 0.
    if (ec == std::errc::result_out_of_range)
        value = overflows(mantissa, exponent) ? std::numeric_limits<double>::infinity() : 0.0;
    else if (ec != std::errc() || end != rest.data() + rest.size())
        return std::nullopt;
    return negative ? -value : value;
}

// Splits on Unicode white space, so leading, trailing and repeated spaces yield no empty tokens.
// The results are views into `text`; never pass a temporary string whose tokens are used later.
std::vector<std::string_view> split_tokens(std::string_view text) {
    std::vector<std::string_view> tokens;
    std::size_t pos = 0;
    std::size_t start = std::string_view::npos;
    while (pos < text.size()) {
        // next_code_point moves `pos` on, so the start is kept to end a token before the white
        // space, even when that takes several bytes.
        std::size_t at = pos;
        char32_t c = next_code_point(text, pos);
        bool space = is_white_space(c);
        if (space && start != std::string_view::npos) {
            tokens.push_back(text.substr(start, at - start));
            start = std::string_view::npos;
        } else if (!space && start == std::string_view::npos) {
            start = at;
        }
    }
    if (start != std::string_view::npos)
        tokens.push_back(text.substr(start));
    return tokens;
}

// A line starting with the marker opens a section named by the rest of the line.
// "hi\r\n@@F@HOSTNAME\r\nweb1\r\n" gives one section, HOSTNAME, holding "web1\n".
StatusSections split_sections(std::string_view output) {
    StatusSections sections;
    std::string *current = nullptr;
    for (std::string_view line : lines_of(output)) {
        while (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.starts_with("@@F@")) {
            current = &sections[trim(line.substr(4))]; // a repeated name continues its text
            continue;
        }
        // Text before the first marker, such as a login banner, belongs to no section and is
        // dropped.
        if (current) {
            current->append(line);
            current->push_back('\n');
        }
    }
    return sections;
}

// Adds up one aggregate CPU line. "cpu 100 0 50 800 50 0 0 0" gives a total of 1000 and an idle
// count of 850.
std::optional<CpuSample> parse_cpu_stat_sample(const std::string *text) {
    if (!text)
        return std::nullopt;
    for (std::string_view line : lines_of(*text)) {
        // The space after "cpu" keeps out the lines of single cores, such as "cpu0".
        if (!trim_view(line).starts_with("cpu "))
            continue;
        std::vector<std::string_view> tokens = split_tokens(line);
        std::vector<std::uint64_t> kept;
        // Stops after eight counters: the guest times that follow on Linux are already part of the
        // user and nice times and would be counted twice.
        for (std::size_t i = 1; i < tokens.size() && i <= 8; ++i)
            if (std::optional<std::uint64_t> v = read_unsigned64(tokens[i]))
                kept.push_back(*v);
        // Idle time is the fourth counter, so a shorter line cannot be used.
        if (kept.size() < 4)
            return std::nullopt;
        CpuSample sample;
        for (std::uint64_t v : kept)
            sample.total = add_saturating(sample.total, v);
        // Waiting for I/O, the fifth counter, counts as idle when present.
        sample.idle = add_saturating(kept[3], kept.size() > 4 ? kept[4] : 0);
        return sample;
    }
    return std::nullopt;
}

// Strips the commas that separate the averages in a sentence: "0.10," gives 0.1.
std::optional<double> parse_load_value(std::string_view token) {
    while (!token.empty() && token.back() == ',')
        token.remove_suffix(1);
    return read_decimal(token);
}

Result<ServerStatus> parse_server_status_output(std::string_view output) {
    StatusSections sections = split_sections(output);
    // One of the two sections is enough to show that the script ran; everything else may be
    // missing.
    if (!section(sections, "HOSTNAME") && !section(sections, "CPU_SAMPLE2"))
        return error(std::string(t::k_unrecognised));
    ServerStatus status;
    status.hostname = trimmed_section(sections, "HOSTNAME");
    if (status.hostname.empty())
        status.hostname = std::string(t::k_unknown_host);
    status.kernel = trimmed_section(sections, "KERNEL");
    status.cpu_model = trimmed_section(sections, "CPU_MODEL");
    status.uptime_seconds = parse_uptime(sections);
    parse_load(sections, status.load_average);
    // Kept in a named string because the tokens below are views into it.
    std::string cores_text = trimmed_section(sections, "CPU_CORES");
    std::vector<std::string_view> cores = split_tokens(cores_text);
    status.cpu_cores = cores.empty() ? 0 : read_unsigned32(cores.front()).value_or(0);
    if (!parse_cpu_usage(sections, status.cpu_usage_percent))
        status.warnings.emplace_back(t::k_warn_cpu);
    if (!parse_memory(sections, status.memory))
        status.warnings.emplace_back(t::k_warn_memory);
    status.disks = parse_disks(sections);
    // Also true when disks were listed but every one was filtered out.
    if (status.disks.empty())
        status.warnings.emplace_back(t::k_warn_disks);
    status.processes = parse_processes(sections);
    if (status.processes.empty())
        status.warnings.emplace_back(t::k_warn_processes);
    // Taken from this machine's clock at parse time, not from the server.
    status.collected_at = now_unix_millis();
    return status;
}

namespace {

// JSON has no form for infinity, which a token such as "1e999" yields, so null is sent instead.
Json number(double value) {
    return std::isfinite(value) ? Json(value) : Json(nullptr);
}

} // namespace

// Percentages and load averages go through number(), since they can come from text the server
// chose. The counts are integers and need no such check.
Json server_status_json(const ServerStatus &s) {
    // Created as an array from the start, so a server without disks still yields a list, only an
    // empty one.
    Json disks = Json::array();
    for (const DiskUsage &d : s.disks)
        disks.push_back(Json{{"filesystem", d.filesystem},
                             {"mountPoint", d.mount_point},
                             {"totalBytes", d.total_bytes},
                             {"usedBytes", d.used_bytes},
                             {"availableBytes", d.available_bytes},
                             {"usagePercent", number(d.usage_percent)}});
    Json processes = Json::array();
    for (const ProcessEntry &p : s.processes)
        processes.push_back(Json{{"pid", p.pid},
                                 {"ppid", p.ppid},
                                 {"user", p.user},
                                 {"cpuPercent", number(p.cpu_percent)},
                                 {"memoryPercent", number(p.memory_percent)},
                                 {"rssKb", p.rss_kb},
                                 {"name", p.name},
                                 {"command", p.command}});
    const MemoryStatus &m = s.memory;
    return Json{
        {"collectedAt", s.collected_at},
        {"hostname", s.hostname},
        {"kernel", s.kernel},
        {"uptimeSeconds", s.uptime_seconds},
        {"loadAverage", Json::array({number(s.load_average[0]), number(s.load_average[1]),
                                     number(s.load_average[2])})},
        {"cpuCores", s.cpu_cores},
        {"cpuModel", s.cpu_model},
        {"cpuUsagePercent", number(s.cpu_usage_percent)},
        {"memory", Json{{"totalBytes", m.total_bytes},
                        {"usedBytes", m.used_bytes},
                        {"availableBytes", m.available_bytes},
                        {"usagePercent", number(m.usage_percent)},
                        {"swapTotalBytes", m.swap_total_bytes},
                        {"swapUsedBytes", m.swap_used_bytes},
                        {"swapUsagePercent", number(m.swap_usage_percent)}}},
        {"disks", std::move(disks)},
        {"processes", std::move(processes)},
        {"warnings", s.warnings},
    };
}

} // namespace vaxel
