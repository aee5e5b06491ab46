// Keeps the terminal driver's echo of the typed source line away from the page. The line is
// typed as soon as the shell starts, usually before its line editor has taken the terminal, so
// the driver echoes it at once at the start of a line; the editor then shows it again after the
// prompt, and only that copy is erased by the integration file itself. Until the shell's first
// directory report, the driver's copy (the line with its line end, standing at the start of a
// line) is dropped, once.
#pragma once

#include <string>
#include <string_view>

namespace vaxel {

class SourceEchoFilter {
public:
    // `typed`: the source line as sent, with its final carriage return; empty: nothing to drop.
    explicit SourceEchoFilter(std::string_view typed);

    // The output to show for what arrived. Bytes that may begin the echo are kept back until
    // the next call tells.
    std::string pass(std::string_view bytes);
    // Whatever is kept back; the filter passes everything from then on.
    std::string release();
    bool holding() const { return !m_held.empty(); }
    bool passing() const { return !m_active && m_held.empty(); }

private:
    std::string m_echo; // the line as the driver echoes it: its carriage return becomes "\r\n"
    std::string m_held;
    bool m_line_start = true;
    bool m_active = true;
    std::size_t m_report_seen = 0; // bytes of a directory report seen so far
};

} // namespace vaxel
