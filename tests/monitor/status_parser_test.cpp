// The status parser on fixed outputs, the number readers, and the script with its quoting.
#include "monitor/status_parser.h"
#include "monitor/status_script.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <unistd.h>

namespace vaxel {
namespace {

// The warnings a user sees.
const std::string k_warn_cpu =
    "未读取到 /proc/stat，CPU 使用率暂不可用（服务器状态面板主要支持 Linux）";
// Tests compare these texts byte for byte, so a reworded warning in the parser has to be changed
// here too.
const std::string k_warn_disks = "未读取到磁盘分区信息（df 不可用或仅返回虚拟文件系统）";
const std::string k_warn_memory = "未读取到 /proc/meminfo，内存信息暂不可用";
const std::string k_warn_processes = "未读取到进程列表（ps 不可用）";
// The 64-bit ceiling: byte counts and uptimes too large for the type are expected to stop here
// instead of wrapping round.
constexpr std::uint64_t k_max = std::numeric_limits<std::uint64_t>::max();
constexpr double k_inf = std::numeric_limits<double>::infinity();

// A full output as the script prints it on a Linux server.
const std::string k_full = R"(@@F@HOSTNAME
web-1
@@F@KERNEL
Linux 6.1.0-18-amd64
@@F@UPTIME
93784.52
@@F@LOAD
0.52 0.58 0.59 1/234 5678
@@F@CPU_MODEL
 Intel(R) Xeon(R) CPU E5-2680 v4 @ 2.40GHz
@@F@CPU_CORES
4
@@F@CPU_SAMPLE1
cpu  100 0 100 700 100 0 0 0 0 0
@@F@CPU_SAMPLE2
cpu  300 0 100 1400 200 0 0 0 0 0
@@F@MEMINFO
MemTotal:        8000000 kB
MemFree:         1000000 kB
MemAvailable:    6000000 kB
Buffers:          100000 kB
Cached:          2000000 kB
SwapTotal:       2000000 kB
SwapFree:        1500000 kB
@@F@DISKS
Filesystem     1024-blocks    Used Available Capacity Mounted on
udev               4000000       0   4000000       0% /dev
tmpfs               800000    1000    799000       1% /run
/dev/sda1        100000000 25000000  70000000      27% /
/dev/sdb1         50000000 40000000  10000000      80% /data
@@F@PROCESSES
    PID    PPID USER     %CPU %MEM   RSS COMMAND         COMMAND
   1234       1 www-data 12.5  3.2 262144 nginx          nginx: worker process
      1       0 root      0.0  0.1 12000 systemd         /sbin/init splash
@@F@END)";

// EXPECT is used because gtest's ASSERT macros return without a value and can't be used in a
// function that returns one. On a refused output the error text goes into the failure message, and
// the caller gets a default status, so the test runs on.
ServerStatus parse(const std::string &output) {
    Result<ServerStatus> status = parse_server_status_output(output);
    EXPECT_TRUE(status.has_value()) << status.error().message;
    return status.has_value() ? status.release_value() : ServerStatus{};
}

// The JSON without its time stamp, for comparing two parses.
std::string figures(const ServerStatus &status) {
    // collectedAt comes from the clock and would differ between two parses of the same text.
    Json json = server_status_json(status);
    json.erase("collectedAt");
    return json.dump();
}

// Pins the script by size, newline count, start and end, then passes it through real shells to
// show that quoting loses nothing. An intended edit of the script means updating the size and the
// count here.
TEST(StatusScript, IsTheFixedTextAndSurvivesItsQuoting) {
    std::string_view script = status_script();
    EXPECT_EQ(script.size(), 1179u);
    EXPECT_EQ(script.front(), '\n');
    EXPECT_EQ(std::count(script.begin(), script.end(), '\n'), 27);
    EXPECT_TRUE(script.ends_with("printf '%s\\n' '@@F@END'\n"));
    std::string command = status_remote_command();
    EXPECT_TRUE(command.starts_with("sh -c '\nexport LC_ALL=C\n")) << command.substr(0, 40);
    // Inside the outer single quotes each quote of the script has to appear as '\'', which closes
    // the string, adds an escaped quote and opens it again.
    EXPECT_NE(command.find("printf '\\''%s\\n'\\'' '\\''@@F@HOSTNAME'\\''"), std::string::npos);
    EXPECT_EQ(quote_for_shell("it's"), "'it'\\''s'");

    // A real shell gives back exactly the script from its quoted form.
    std::string probe = "printf '%s' " + quote_for_shell(script);
    // Two layers of quoting are at work: popen's shell strips the outer one and starts a second
    // sh, which strips the inner one and runs printf. The '%s' format adds no newline, so the
    // output can be compared with the script as it is.
    FILE *pipe = ::popen(("sh -c " + quote_for_shell(probe)).c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string echoed;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        echoed.append(buffer, n);
    // A status of 0 means the shell accepted the quoted text and exited normally; an unbalanced
    // quote would end in a syntax error.
    EXPECT_EQ(::pclose(pipe), 0);
    EXPECT_EQ(echoed, script);
}

// Runs the real command through the local shell and parses what comes back, so it needs a machine
// with the Linux sources the script reads. Checks other than the host name are loose because the
// figures differ from machine to machine.
TEST(StatusScript, RunsOnThisMachine) {
    FILE *pipe = ::popen(status_remote_command().c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        out.append(buffer, n);
    EXPECT_EQ(::pclose(pipe), 0);
    ServerStatus status = parse(out);
    // Zero-filled and passed with one byte less than its size, so the name stays terminated even
    // if gethostname cuts it short.
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    EXPECT_EQ(status.hostname, host);
    EXPECT_GT(status.cpu_cores, 0u);
    EXPECT_GT(status.memory.total_bytes, 0u);
    EXPECT_GT(status.uptime_seconds, 0u);
    EXPECT_FALSE(status.processes.empty());
    // Only the CPU warning is ruled out. A disk warning can be correct here, for example in a
    // container whose root is an overlay, which the parser doesn't list.
    for (const std::string &w : status.warnings)
        EXPECT_NE(w, k_warn_cpu);
}

TEST(StatusParser, FullOutput) {
    ServerStatus s = parse(k_full);
    EXPECT_EQ(s.hostname, "web-1");
    EXPECT_EQ(s.kernel, "Linux 6.1.0-18-amd64");
    // The fraction of 93784.52 is cut off, not rounded, which would give 93785.
    EXPECT_EQ(s.uptime_seconds, 93784u);
    EXPECT_DOUBLE_EQ(s.load_average[0], 0.52);
    EXPECT_DOUBLE_EQ(s.load_average[2], 0.59);
    // The model line in the sample starts with a space, which has to be trimmed.
    EXPECT_EQ(s.cpu_model, "Intel(R) Xeon(R) CPU E5-2680 v4 @ 2.40GHz");
    EXPECT_EQ(s.cpu_cores, 4u);
    // Totals 1000 -> 2000, idle (idle + iowait) 800 -> 1600: 20 % busy.
    EXPECT_DOUBLE_EQ(s.cpu_usage_percent, 20.0);
    EXPECT_EQ(s.memory.total_bytes, 8000000ull * 1024);
    EXPECT_EQ(s.memory.available_bytes, 6000000ull * 1024);
    // Used is total minus available: 8000000 - 6000000 = 2000000 kB, or 25 % of the total.
    // MemFree, Buffers and Cached are present but don't count once MemAvailable is there.
    EXPECT_EQ(s.memory.used_bytes, 2000000ull * 1024);
    EXPECT_DOUBLE_EQ(s.memory.usage_percent, 25.0);
    // Swap works the same way from its free figure: 2000000 - 1500000 = 500000 kB, again 25 %.
    EXPECT_EQ(s.memory.swap_used_bytes, 500000ull * 1024);
    EXPECT_DOUBLE_EQ(s.memory.swap_usage_percent, 25.0);
    // Of the four df rows, udev on /dev and tmpfs on /run are filtered out.
    ASSERT_EQ(s.disks.size(), 2u);
    EXPECT_EQ(s.disks[0].mount_point, "/");
    // The share is worked out as used / total, 25000000 / 100000000, and not taken from df's own
    // column, which says 27%.
    EXPECT_DOUBLE_EQ(s.disks[0].usage_percent, 25.0);
    EXPECT_EQ(s.disks[1].filesystem, "/dev/sdb1");
    ASSERT_EQ(s.processes.size(), 2u);
    EXPECT_EQ(s.processes[0].pid, 1234u);
    EXPECT_EQ(s.processes[0].user, "www-data");
    EXPECT_EQ(s.processes[0].name, "nginx");
    EXPECT_EQ(s.processes[0].command, "nginx: worker process");
    EXPECT_EQ(s.processes[0].rss_kb, 262144u);
    EXPECT_EQ(s.processes[1].command, "/sbin/init splash");
    EXPECT_TRUE(s.warnings.empty());
    // The stamp is far above a count of seconds since the epoch, so a change of unit to seconds
    // would fail here.
    EXPECT_GT(s.collected_at, 1'700'000'000'000u);
}

// Numbers that overflow a double are read as infinity, which JSON can't express, so they must come
// out as null while their neighbours keep their values. The dumps also fix key names, key order
// and number formatting for whoever reads the JSON.
TEST(StatusParser, JsonFormWithNullForNonFiniteNumbers) {
    std::string output = k_full;
    output.replace(output.find("0.52 0.58"), 9, "1.5e999 0.58");
    // The 9 characters include both spaces of the sample's column gap; a change to that spacing in
    // k_full would make find fail here.
    output.replace(output.find("12.5  3.2"), 9, "1e999 3.2");
    Json json = server_status_json(parse(output));
    std::vector<std::string> keys;
    for (auto &[key, value] : json.items())
        keys.push_back(key);
    // Comparing vectors checks the order of the keys as well as their names.
    EXPECT_EQ(keys,
              (std::vector<std::string>{"collectedAt", "hostname", "kernel", "uptimeSeconds",
                                        "loadAverage", "cpuCores", "cpuModel", "cpuUsagePercent",
                                        "memory", "disks", "processes", "warnings"}));
    EXPECT_EQ(json["loadAverage"].dump(), "[null,0.58,0.59]");
    EXPECT_TRUE(json["processes"][0]["cpuPercent"].is_null());
    // Sizes are bytes, so 8000000 kB becomes 8192000000. Percentages stay floating point and print
    // as 25.0, not 25.
    EXPECT_EQ(json["memory"].dump(),
              R"({"totalBytes":8192000000,"usedBytes":2048000000,"availableBytes":6144000000,)"
              R"("usagePercent":25.0,"swapTotalBytes":2048000000,"swapUsedBytes":512000000,)"
              R"("swapUsagePercent":25.0})");
    EXPECT_EQ(json["disks"][0].dump(),
              R"({"filesystem":"/dev/sda1","mountPoint":"/","totalBytes":102400000000,)"
              R"("usedBytes":25600000000,"availableBytes":71680000000,"usagePercent":25.0})");
    EXPECT_EQ(json["processes"][1].dump(),
              R"({"pid":1,"ppid":0,"user":"root","cpuPercent":0.0,"memoryPercent":0.1,)"
              R"("rssKb":12000,"name":"systemd","command":"/sbin/init splash"})");
}

TEST(StatusParser, SectionsAndFailures) {
    struct Case {
        std::string name;
        std::string output;
        std::optional<std::string> hostname; // none: the output is refused
    };
    // A hostname or a CPU sample is enough for the output to be accepted, while kernel and disks
    // alone are not. Text ahead of the first known marker is dropped, so web-0 after the unknown
    // marker is lost. A repeated section continues the earlier one: "web" and "-3" join as two
    // lines. A blank or absent hostname becomes the placeholder text.
    std::vector<Case> cases = {
        {"hostname alone", "@@F@HOSTNAME\nweb-1", "web-1"},
        {"banner first", "Welcome!\n@@F@ not a section\nweb-0\n@@F@HOSTNAME\nweb-1", "web-1"},
        {"banner only", "Welcome to the server\nLast login: today", std::nullopt},
        {"other sections only", "@@F@KERNEL\nLinux\n@@F@DISKS\n", std::nullopt},
        {"sample 2 alone", "@@F@CPU_SAMPLE2\ncpu 1 2 3 4", "未知主机"},
        {"blank hostname", "@@F@HOSTNAME\n\n  \n\n@@F@KERNEL\nLinux", "未知主机"},
        {"marker with spaces", "@@F@  HOSTNAME \t\nweb-2", "web-2"},
        {"repeated section", "@@F@HOSTNAME\nweb\n@@F@KERNEL\nx\n@@F@HOSTNAME\n-3", "web\n-3"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Result<ServerStatus> status = parse_server_status_output(c.output);
        if (!c.hostname) {
            // ASSERT has to come before error() is read, because a result that holds a value has
            // no error to show. A failure here ends the whole test, not just this case.
            ASSERT_FALSE(status.has_value());
            EXPECT_EQ(status.error().message,
                      "服务器返回的状态数据无法识别（可能不支持 POSIX Shell）");
            continue;
        }
        ASSERT_TRUE(status.has_value());
        EXPECT_EQ(status.value().hostname, *c.hostname);
    }

    // With just a hostname the parse still succeeds: missing figures are empty or zero, and each
    // missing group adds its warning.
    ServerStatus bare = parse("@@F@HOSTNAME\nweb-1");
    EXPECT_EQ(bare.kernel, "");
    EXPECT_EQ(bare.uptime_seconds, 0u);
    EXPECT_EQ(bare.cpu_cores, 0u);
    EXPECT_EQ(server_status_json(bare)["loadAverage"].dump(), "[0.0,0.0,0.0]");
    EXPECT_TRUE(bare.disks.empty());
    EXPECT_TRUE(bare.processes.empty());
    // The order is part of the check: CPU, memory, disks, processes. Other tests rely on it when
    // they look at the first or last warning.
    EXPECT_EQ(bare.warnings, (std::vector<std::string>{k_warn_cpu, k_warn_memory, k_warn_disks,
                                                       k_warn_processes}));
}

TEST(StatusParser, CarriageReturnLineEnds) {
    std::string crlf;
    // Every line feed gets two carriage returns in front, so removing just one per line would
    // leave a stray character in the figures.
    for (char c : k_full) {
        if (c == '\n')
            crlf += "\r\r";
        crlf.push_back(c);
    }
    EXPECT_EQ(figures(parse(crlf)), figures(parse(k_full)));
}

TEST(StatusParser, NumberReaders) {
    // One token goes through both readers, since the same text can fit 64 bits and be too large
    // for 32.
    struct Unsigned {
        std::string token;
        std::optional<std::uint64_t> value64;
        std::optional<std::uint32_t> value32;
    };
    // The whole token must be digits after at most one plus sign, so "1a", "1.0" and "++1" give
    // nothing. Too large is refused, not clamped: 4294967296 is 2^32 and fits only the wider
    // reader, and one above the 64-bit maximum fits neither.
    std::vector<Unsigned> unsigned_cases = {
        {"42", 42, 42},
        {"+42", 42, 42},
        {"007", 7, 7},
        {"+", {}, {}},
        {"-", {}, {}},
        {"", {}, {}},
        {"-1", {}, {}},
        {"1a", {}, {}},
        {"1.0", {}, {}},
        {"4294967296", 4294967296ull, {}},
        {"18446744073709551615", k_max, {}},
        {"18446744073709551616", {}, {}},
        {"++1", {}, {}},
    };
    for (const Unsigned &c : unsigned_cases) {
        SCOPED_TRACE(c.token);
        EXPECT_EQ(read_unsigned64(c.token), c.value64);
        EXPECT_EQ(read_unsigned32(c.token), c.value32);
    }
    struct Decimal {
        std::string token;
        std::optional<double> value;
    };
    // Unlike the integer readers, this one accepts values out of range: 1e999 becomes infinity
    // with its sign kept, and 1e-999 becomes 0. Digits are required both before the exponent, so
    // "e3" fails, and after it, so "1e" fails. Words such as inf and nan and hexadecimal forms are
    // refused, although the C library's strtod would take them.
    std::vector<Decimal> decimal_cases = {
        {"1.5", 1.5},
        {"-2", -2.0},
        {"+3.", 3.0},
        {".5", 0.5},
        {"1e3", 1000.0},
        {"2.5E-1", 0.25},
        {"1e999", k_inf},
        {"-1e999", -k_inf},
        {"123456789012345678901234567890e300", k_inf},
        {"1e-999", 0.0},
        {"0.0000001e-400", 0.0},
        {"1e", {}},
        {"e3", {}},
        {".", {}},
        {"-", {}},
        {"", {}},
        {"inf", {}},
        {"nan", {}},
        {"infinity", {}},
        {"0x1p3", {}},
        {"1,5", {}}, // a German decimal comma is not a number here
        {"1.2.3", {}},
        {"12%", {}},
    };
    for (const Decimal &c : decimal_cases) {
        SCOPED_TRACE(c.token);
        EXPECT_EQ(read_decimal(c.token), c.value);
    }
    // Load values in the output of uptime carry commas, which are stripped from the end before the
    // number is read.
    EXPECT_EQ(parse_load_value("0.52,,"), 0.52);
    EXPECT_EQ(parse_load_value("average:"), std::nullopt);
}

TEST(StatusParser, UptimeAndLoadForms) {
    struct Case {
        std::string name;
        std::string section;
        std::string json; // what the figure turns into
    };
    // An uptime that is negative or unreadable becomes 0, and one beyond 64 bits stops at the
    // maximum. Converting such a double directly to an integer is undefined in C++, so the limit
    // has to be applied before the conversion.
    std::vector<Case> uptime = {
        {"fraction dropped", "@@F@UPTIME\n12345.99 100.0\n", "12345"},
        {"negative", "@@F@UPTIME\n-5\n", "0"},
        {"beyond 64 bits", "@@F@UPTIME\n1e30\n", "18446744073709551615"},
        {"infinite", "@@F@UPTIME\n1e999\n", "18446744073709551615"},
        {"not a number", "@@F@UPTIME\nabc\n", "0"},
        {"empty", "@@F@UPTIME\n\n", "0"},
    };
    for (const Case &c : uptime) {
        SCOPED_TRACE(c.name);
        Json json = server_status_json(parse("@@F@HOSTNAME\nh\n" + c.section));
        EXPECT_EQ(json["uptimeSeconds"].dump(), c.json);
    }
    // Two layouts are accepted: /proc/loadavg, where the figures lead, and the line from uptime,
    // where they come last. With three load values the day and user counts before them are passed
    // over; with a single one, the "1" of "1 user" takes the first place. An unreadable figure is
    // skipped and later ones move up, so "0.5 x 0.7" gives 0.5, 0.7 and a 0.0 to fill the third
    // place.
    std::vector<Case> load = {
        {"loadavg", "0.52 0.58 0.59 1/234 5678", "[0.52,0.58,0.59]"},
        {"uptime", "10:15:01 up 3 days,  2:05,  1 user,  load average: 0.52, 0.58, 0.59",
         "[0.52,0.58,0.59]"},
        {"uptime, few users", "10:15:01 up 5 min, 2 users, load average: 1.00, 2.00, 3.00",
         "[1.0,2.0,3.0]"},
        {"one figure", "0.52", "[0.52,0.0,0.0]"},
        {"loadavg with a bad figure", "0.5 x 0.7 1/2 3", "[0.5,0.7,0.0]"},
        {"no figure", "no load here", "[0.0,0.0,0.0]"},
        {"uptime with two values", "up 1 user, load average: 0.25,", "[1.0,0.25,0.0]"},
        {"huge", "1.0e999 1e999 0.1 1/1 1", "[null,null,0.1]"},
    };
    for (const Case &c : load) {
        SCOPED_TRACE(c.name);
        Json json = server_status_json(parse("@@F@HOSTNAME\nh\n@@F@LOAD\n" + c.section + "\n"));
        EXPECT_EQ(json["loadAverage"].dump(), c.json);
    }
    Json none = server_status_json(parse("@@F@HOSTNAME\nh\n"));
    EXPECT_EQ(none["loadAverage"].dump(), "[0.0,0.0,0.0]");
    // The first word is the one that counts, and it may carry a plus sign.
    EXPECT_EQ(parse("@@F@HOSTNAME\nh\n@@F@CPU_CORES\n+8 extra\n").cpu_cores, 8u);
    // 2^32 doesn't fit the 32-bit count, so the field keeps its 0 instead of wrapping.
    EXPECT_EQ(parse("@@F@HOSTNAME\nh\n@@F@CPU_CORES\n4294967296\n").cpu_cores, 0u);
}

TEST(StatusParser, CpuUsage) {
    struct Case {
        std::string name;
        std::string first;
        std::string second;
        std::optional<double> percent; // none: 0 with the CPU warning
    };
    // The percentage is the non-idle part of the growth between samples. For "four values" the
    // total goes from 100 to 200 and idle from 70 to 140, so 30 of 100 were busy. For "only eight
    // counted" the total goes from 100 to 200 and idle from 100 to 150; including the ninth column
    // would make the total shrink. Samples whose total doesn't grow, or whose idle time falls,
    // give no figure.
    std::vector<Case> cases = {
        {"busy share", "cpu  100 0 100 700 100", "cpu  300 0 100 1400 200", 20.0},
        {"four values", "cpu 10 10 10 70", "cpu 20 20 20 140", 30.0},
        {"only eight counted", "cpu 0 0 0 100 0 0 0 0 999", "cpu 0 0 0 150 0 0 0 50 1", 50.0},
        {"indented line", "  cpu  0 0 0 0", "  cpu  50 0 0 50", 50.0},
        {"other lines first", "cpu0 1 1 1 1\ncpu  0 0 0 0", "intr 5\ncpu  0 0 0 10", 0.0},
        {"identical samples", "cpu 1 2 3 4 5", "cpu 1 2 3 4 5", std::nullopt},
        {"idle went back", "cpu 10 0 0 100", "cpu 100 0 0 50", std::nullopt},
        {"too few values", "cpu 1 2 3", "cpu 4 5 6", std::nullopt},
        {"no cpu line", "cpu0 1 2 3 4", "cpu0 5 6 7 8", std::nullopt},
        {"saturated totals", "cpu 18446744073709551615 1 1 1", "cpu 18446744073709551615 2 2 2",
         std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ServerStatus s = parse("@@F@HOSTNAME\nh\n@@F@CPU_SAMPLE1\n" + c.first +
                               "\n@@F@CPU_SAMPLE2\n" + c.second + "\n");
        // The CPU warning comes first when present. The list isn't empty even in the good cases,
        // because memory, disks and processes are missing from this output.
        bool warned = !s.warnings.empty() && s.warnings.front() == k_warn_cpu;
        // A usage of 0 is ambiguous by itself: "other lines first" is a measured 0 % with no CPU
        // warning, while "identical samples" is 0 because nothing could be measured.
        EXPECT_EQ(warned, !c.percent.has_value());
        EXPECT_DOUBLE_EQ(s.cpu_usage_percent, c.percent.value_or(0.0));
    }
    // The unreadable x is left out and the later values move up, leaving 1 2 3 4 with a sum of 10.
    std::string text = "cpu 1 x 2 3 4";
    std::optional<CpuSample> sample = parse_cpu_stat_sample(&text);
    ASSERT_TRUE(sample);
    EXPECT_EQ(sample->total, 10u);
    EXPECT_EQ(sample->idle, 4u); // the 4th kept value, no 5th
    // A null pointer, standing for no text at all, gives no sample.
    EXPECT_FALSE(parse_cpu_stat_sample(nullptr));
}

TEST(StatusParser, Memory) {
    struct Case {
        std::string name;
        std::string lines;
        // Filled by position: total, used, available, percent, then swap total, swap used and swap
        // percent.
        MemoryStatus expected;
        bool warned;
    };
    constexpr std::uint64_t K = 1024;
    // Without MemAvailable the free parts are added up: 100 + 50 + 100 = 250 kB available, so 750
    // of 1000 are used. Available is capped at the total, which keeps used from going below zero.
    // Missing SwapFree counts as nothing free, and SwapFree above the total as nothing used. 2^54
    // kB times 1024 is 2^64, one too many for the type, so it stops at the maximum. A total of
    // zero is treated like a missing one and warns.
    std::vector<Case> cases = {
        {"available above total",
         "MemTotal: 1000 kB\nMemAvailable: 5000 kB\n",
         {1000 * K, 0, 1000 * K, 0, 0, 0, 0},
         false},
        {"no MemAvailable",
         "MemTotal: 1000 kB\nMemFree: 100 kB\nBuffers: 50 kB\nCached: 100 kB\n",
         {1000 * K, 750 * K, 250 * K, 75, 0, 0, 0},
         false},
        {"swap only",
         "SwapTotal: 400 kB\nSwapFree: 100 kB\n",
         {0, 0, 0, 0, 400 * K, 300 * K, 75},
         true},
        {"swap free missing",
         "MemTotal: 100 kB\nMemAvailable: 100 kB\nSwapTotal: 400 kB\n",
         {100 * K, 0, 100 * K, 0, 400 * K, 400 * K, 100},
         false},
        {"swap free above total",
         "MemTotal: 100 kB\nMemAvailable: 50 kB\nSwapTotal: 4 kB\n"
         "SwapFree: 9 kB\n",
         {100 * K, 50 * K, 50 * K, 50, 4 * K, 0, 0},
         false},
        {"later value wins, bad lines skipped",
         "MemTotal: 10 kB\nno colon 5\nMemFree: lots\n MemTotal : 100 kB\nMemAvailable: 25\n",
         {100 * K, 75 * K, 25 * K, 75, 0, 0, 0},
         false},
        {"2^54 KiB saturates",
         "MemTotal: 18014398509481984 kB\nMemAvailable: 0 kB\n",
         {k_max, k_max, 0, 100, 0, 0, 0},
         false},
        {"free parts overflow",
         "MemTotal: 100 kB\nMemFree: 18446744073709551615 kB\n"
         "Cached: 18446744073709551615 kB\n",
         {100 * K, 0, 100 * K, 0, 0, 0, 0},
         false},
        {"total zero", "MemTotal: 0 kB\nMemAvailable: 10 kB\n", {}, true},
        {"empty section", "", {}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ServerStatus s = parse("@@F@HOSTNAME\nh\n@@F@MEMINFO\n" + c.lines);
        const MemoryStatus &m = s.memory;
        EXPECT_EQ(m.total_bytes, c.expected.total_bytes);
        EXPECT_EQ(m.used_bytes, c.expected.used_bytes);
        EXPECT_EQ(m.available_bytes, c.expected.available_bytes);
        EXPECT_DOUBLE_EQ(m.usage_percent, c.expected.usage_percent);
        EXPECT_EQ(m.swap_total_bytes, c.expected.swap_total_bytes);
        EXPECT_EQ(m.swap_used_bytes, c.expected.swap_used_bytes);
        EXPECT_DOUBLE_EQ(m.swap_usage_percent, c.expected.swap_usage_percent);
        // Searched for instead of taken by position, as the CPU warning is in front of it in this
        // output.
        bool warned =
            std::find(s.warnings.begin(), s.warnings.end(), k_warn_memory) != s.warnings.end();
        EXPECT_EQ(warned, c.warned);
    }
}

TEST(StatusParser, Disks) {
    struct Case {
        std::string line;
        bool listed;
    };
    // A row is dropped for its filesystem name or its mount point, so an ordinary device mounted
    // under /snap is left out too. Names match by case, which lets "Tmpfs" through, and paths
    // match by whole components: /dev is hidden, /devices is not. A "-" as capacity is fine unless
    // the size is zero; other malformed columns drop the row.
    std::vector<Case> cases = {
        {"/dev/sda1 1000 100 900 10% /", true},
        {"tmpfs 1000 0 1000 0% /run", false},
        {"/dev/loop3 1000 1000 0 100% /snap/core/1", false},
        {"/dev/sdc1 1000 1 999 1% /snap/thing", false},
        {"/dev/sdd1 1000 1 999 1% /var/lib/docker/overlay2/x", false},
        {"/dev/sdd2 1000 1 999 1% /var/lib/containerd/y", false},
        {"overlay 1000 1 999 1% /", false},
        {"fuse.lxcfs 1000 1 999 1% /proc/cpuinfo", false},
        {"Tmpfs 1000 1 999 1% /mnt/case", true},
        {"/dev/sde1 1000 1 999 1% /dev", false},
        {"/dev/sde2 1000 1 999 1% /devices", true},
        {"/dev/sdf1 0 0 0 - /empty", false},
        {"/dev/sdf2 1000 0 1000 - /dash", true},
        {"/dev/sdf3 1000 0 1000 abc% /bad-capacity", false},
        {"/dev/sdf4 1000 0 x 0% /bad-number", false},
        {"/dev/sdf5 1000 0 1000 0%", false},
        {"Filesystem 1024-blocks Used Available Capacity Mounted on", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        ServerStatus s = parse("@@F@HOSTNAME\nh\n@@F@DISKS\n" + c.line + "\n");
        EXPECT_EQ(s.disks.size(), c.listed ? 1u : 0u);
        bool warned =
            std::find(s.warnings.begin(), s.warnings.end(), k_warn_disks) != s.warnings.end();
        // The warning also appears when df did print rows but none of them was worth listing.
        EXPECT_EQ(warned, !c.listed);
    }

    // A mount point may contain spaces: the remaining words are joined with single ones, so the
    // run of three shrinks to one. Used above total, 3000 of 2000, is limited to 100 %.
    ServerStatus spaced =
        parse("@@F@HOSTNAME\nh\n@@F@DISKS\n//nas/share 2000 3000 0 150% /media/my   disk\n");
    ASSERT_EQ(spaced.disks.size(), 1u);
    EXPECT_EQ(spaced.disks[0].mount_point, "/media/my disk");
    EXPECT_DOUBLE_EQ(spaced.disks[0].usage_percent, 100.0);

    // 18014398509481984 is 2^54, which times 1024 just overflows and is clamped; one block less
    // still fits and must come out exact.
    ServerStatus huge = parse("@@F@HOSTNAME\nh\n@@F@DISKS\n/dev/x 18014398509481984 "
                              "18014398509481983 1 99% /big\n");
    ASSERT_EQ(huge.disks.size(), 1u);
    EXPECT_EQ(huge.disks[0].total_bytes, k_max);
    EXPECT_EQ(huge.disks[0].used_bytes, 18014398509481983ull * 1024);

    // Fourteen disks: the twelve largest, equal sizes in df's order.
    std::string lines;
    // Disks 0 to 3 have 500 blocks and disks 4 to 13 have 1004 to 1013. Sorted by size, 13 down to
    // 4 fill the first ten places, and the last two go to equal-sized disks in input order, d0 and
    // d1. A sort that isn't stable could put d2, d3 or the tie row there.
    for (int i = 0; i < 14; ++i)
        lines += "/dev/d" + std::to_string(i) + " " + std::to_string(i < 4 ? 500 : 1000 + i) +
                 " 1 1 1% /m" + std::to_string(i) + "\n";
    lines += "/dev/tie 500 1 1 1% /tie\n";
    ServerStatus many = parse("@@F@HOSTNAME\nh\n@@F@DISKS\n" + lines);
    ASSERT_EQ(many.disks.size(), 12u);
    EXPECT_EQ(many.disks[0].filesystem, "/dev/d13");
    EXPECT_EQ(many.disks[9].filesystem, "/dev/d4");
    EXPECT_EQ(many.disks[10].filesystem, "/dev/d0");
    EXPECT_EQ(many.disks[11].filesystem, "/dev/d1");
}

TEST(StatusParser, Processes) {
    std::string header = "PID PPID USER %CPU %MEM RSS COMMAND COMMAND\n";
    // Columns are split at white space, so a short name containing a space is cut: "tmux: server"
    // leaves "tmux:" as the name and the rest runs into the command. A row without a command
    // repeats its name. Rows with an unreadable number or too few columns are skipped without
    // affecting the others.
    ServerStatus s = parse("@@F@HOSTNAME\nh\n@@F@PROCESSES\n" + header +
                           "10 1 ann 5.0 1.0 100 tmux: server tmux new\n"
                           "11 1 bob 1.0 0.5 50 bash\n"
                           "x 1 bob 1.0 0.5 50 bad-pid\n"
                           "12 1 bob 1.0 0.5 -50 bad-rss\n"
                           "13 1 bob one 0.5 50 bad-cpu\n"
                           "14 1 bob 1.0 0.5\n");
    ASSERT_EQ(s.processes.size(), 2u);
    EXPECT_EQ(s.processes[0].name, "tmux:");
    EXPECT_EQ(s.processes[0].command, "server tmux new");
    EXPECT_EQ(s.processes[1].name, "bash");
    EXPECT_EQ(s.processes[1].command, "bash");

    std::string lines = header;
    // Thirteen equal rows for a list limited to twelve: PIDs 100 to 111 stay in their input order
    // and 112 is cut.
    for (int i = 0; i < 13; ++i)
        lines += std::to_string(100 + i) + " 1 u 1.0 1.0 1 p" + std::to_string(i) + " cmd\n";
    ServerStatus many = parse("@@F@HOSTNAME\nh\n@@F@PROCESSES\n" + lines);
    ASSERT_EQ(many.processes.size(), 12u);
    EXPECT_EQ(many.processes.front().pid, 100u);
    EXPECT_EQ(many.processes.back().pid, 111u);
    ServerStatus none = parse("@@F@HOSTNAME\nh\n@@F@PROCESSES\n" + header);
    // The header row by itself counts as no processes, and that warning is the last one added.
    EXPECT_EQ(none.warnings.back(), k_warn_processes);
}

// Sets a German locale for the process, generating it under the build folder if the system
// has none; restores "C" when it ends.
class GermanLocale {
public:
    // Doesn't report failure: if localedef is missing or fails, the locale stays as it was, so the
    // user of the class has to check active().
    GermanLocale() {
        // setlocale returns null and changes nothing when the system doesn't have the locale.
        if (std::setlocale(LC_ALL, "de_DE.UTF-8"))
            return;
        std::string dir = (std::filesystem::current_path() / "locales").string();
        std::filesystem::create_directories(dir);
        // The slash in the output name makes localedef write into that directory instead of the
        // system's locale archive, so no special rights are needed.
        std::string make = "localedef -i de_DE -f UTF-8 " + dir + "/de_DE.UTF-8 2>/dev/null";
        // LOCPATH tells glibc where to look for locales, so it has to be set before setlocale is
        // tried again.
        if (std::system(make.c_str()) == 0) {
            ::setenv("LOCPATH", dir.c_str(), 1);
            std::setlocale(LC_ALL, "de_DE.UTF-8");
        }
    }
    // The locale belongs to the whole process; left in place, it would change number formatting
    // for tests that run later.
    ~GermanLocale() { std::setlocale(LC_ALL, "C"); }
    // Passing a null name only asks for the current setting. LC_NUMERIC is the category that
    // decides the decimal mark.
    bool active() const {
        const char *name = std::setlocale(LC_NUMERIC, nullptr);
        return name && std::string(name).starts_with("de_DE");
    }
};

TEST(StatusParser, SameFiguresUnderAGermanLocale) {
    // The reference figures must be taken before the locale object exists, or both sides would be
    // made under the same locale.
    std::string before = figures(parse(k_full));
    GermanLocale german;
    ASSERT_TRUE(german.active()) << "no de_DE.UTF-8 locale (localedef and the locales data)";
    char formatted[32];
    std::snprintf(formatted, sizeof formatted, "%.2f", 0.5);
    ASSERT_STREQ(formatted, "0,50"); // the locale really is in force
    EXPECT_EQ(figures(parse(k_full)), before);
    // Reading through strtod would follow the locale, stop at the dot and lose the fraction; the
    // reader has to take a dot and refuse a comma whatever the locale.
    EXPECT_EQ(read_decimal("0.52"), 0.52);
    EXPECT_EQ(read_decimal("0,52"), std::nullopt);
}

} // namespace
} // namespace vaxel
