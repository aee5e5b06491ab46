#include "monitor/status_script.h"

namespace vaxel {

namespace {

// Read-only: each section's tool is guarded so that a missing one leaves the section empty.
constexpr std::string_view k_script = R"SCRIPT(
export LC_ALL=C
export LANG=C
printf '%s\n' '@@F@HOSTNAME'
hostname 2>/dev/null || uname -n 2>/dev/null || true
printf '%s\n' '@@F@KERNEL'
uname -sr 2>/dev/null || true
printf '%s\n' '@@F@UPTIME'
cat /proc/uptime 2>/dev/null | awk '{print $1}' || true
printf '%s\n' '@@F@LOAD'
cat /proc/loadavg 2>/dev/null || uptime 2>/dev/null || true
printf '%s\n' '@@F@CPU_MODEL'
(grep -m1 -E 'model name|cpu model|Hardware' /proc/cpuinfo 2>/dev/null | cut -d: -f2-) || true
printf '%s\n' '@@F@CPU_CORES'
(grep -c '^processor' /proc/cpuinfo 2>/dev/null || nproc 2>/dev/null || sysctl -n hw.ncpu 2>/dev/null || echo 0) || true
printf '%s\n' '@@F@CPU_SAMPLE1'
grep '^cpu ' /proc/stat 2>/dev/null || true
sleep 0.45
printf '%s\n' '@@F@CPU_SAMPLE2'
grep '^cpu ' /proc/stat 2>/dev/null || true
printf '%s\n' '@@F@MEMINFO'
(grep -E '^(MemTotal|MemFree|MemAvailable|Buffers|Cached|SwapTotal|SwapFree):' /proc/meminfo 2>/dev/null) || true
printf '%s\n' '@@F@DISKS'
df -Pk 2>/dev/null || true
printf '%s\n' '@@F@PROCESSES'
(ps -eo pid,ppid,user,pcpu,pmem,rss,comm,args --sort=-pcpu 2>/dev/null || ps -eo pid,ppid,user,pcpu,pmem,rss,comm,args 2>/dev/null) | head -n 14 || true
printf '%s\n' '@@F@END'
)SCRIPT";

} // namespace

std::string_view status_script() {
    return k_script;
}

std::string quote_for_shell(std::string_view text) {
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted.push_back(c);
    }
    quoted.push_back('\'');
    return quoted;
}

std::string status_remote_command() {
    return "sh -c " + quote_for_shell(k_script);
}

} // namespace vaxel
