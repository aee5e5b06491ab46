#include "terminal/source_echo_filter.h"

#include <utility>

namespace vaxel {

namespace {

constexpr std::string_view k_directory_report = "\x1b]7;";

} // namespace

SourceEchoFilter::SourceEchoFilter(std::string_view typed) {
    if (typed.ends_with('\r'))
        typed.remove_suffix(1);
    m_active = !typed.empty();
    m_echo = std::string(typed) + "\r\n";
}

std::string SourceEchoFilter::pass(std::string_view bytes) {
    if (!m_active && m_held.empty())
        return std::string(bytes);
    std::string in = std::move(m_held);
    m_held.clear();
    in.append(bytes);
    std::string out;
    out.reserve(in.size());
    for (std::size_t i = 0; i < in.size();) {
        if (!m_active) {
            out.append(in, i);
            break;
        }
        std::string_view rest = std::string_view(in).substr(i);
        if (m_line_start) {
            std::size_t n = std::min(rest.size(), m_echo.size());
            if (rest.substr(0, n) == std::string_view(m_echo).substr(0, n)) {
                if (n < m_echo.size()) {
                    m_held = rest; // the rest of the line decides
                    return out;
                }
                i += n; // the driver's echo: dropped
                m_active = false;
                continue;
            }
        }
        // The shell has run the file: its own erase takes care of the editor's copy.
        char c = in[i];
        m_report_seen = c == k_directory_report[m_report_seen] ? m_report_seen + 1
                        : c == k_directory_report[0]           ? 1
                                                               : 0;
        if (m_report_seen == k_directory_report.size())
            m_active = false;
        out.push_back(c);
        m_line_start = in[i] == '\n';
        ++i;
    }
    return out;
}

std::string SourceEchoFilter::release() {
    m_active = false;
    return std::exchange(m_held, {});
}

} // namespace vaxel
