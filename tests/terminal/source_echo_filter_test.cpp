// The filter that keeps the terminal driver's echo of the typed source line off the page.
#include "terminal/source_echo_filter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vaxel {
namespace {

constexpr std::string_view k_typed = ". ~/.vaxel_ssh_rc\r";
constexpr std::string_view k_prompt = "\x1b[?2004hu@vm:~$ ";
constexpr std::string_view k_report = "\x1b]7;file://localhost/home/u\x07";

// The output in the given pieces through one filter, and what is left at its release.
std::string through(const std::vector<std::string> &pieces, std::string_view typed = k_typed) {
    SourceEchoFilter filter(typed);
    std::string shown;
    for (const std::string &piece : pieces)
        shown += filter.pass(piece);
    return shown + filter.release();
}

// Every byte in a piece of its own.
std::vector<std::string> bytewise(std::string_view text) {
    std::vector<std::string> pieces;
    for (char c : text)
        pieces.emplace_back(1, c);
    return pieces;
}

TEST(SourceEchoFilter, DropsOnlyTheDriversEcho) {
    const std::string echo = ". ~/.vaxel_ssh_rc\r\n";
    const std::string editor = std::string(k_prompt) + ". ~/.vaxel_ssh_rc\r\n" +
                               std::string(k_report) + "\x1b[1A\r\x1b[2K";
    struct Case {
        const char *what;
        std::string output;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {"typed before the editor started", echo + editor, editor},
        {"after a login banner", "Welcome\r\n" + echo + editor, "Welcome\r\n" + editor},
        {"typed once the editor ran: only its own copy", editor, editor},
        {"a shell without an editor echoes after its prompt", "$ " + echo + "$ ",
         "$ " + echo + "$ "},
        {"a line that only begins like it", ". ~/.vaxel_other\r\n" + editor,
         ". ~/.vaxel_other\r\n" + editor},
        {"once only", echo + echo + editor, echo + editor},
        {"not after the first directory report", std::string(k_report) + "\r\n" + echo,
         std::string(k_report) + "\r\n" + echo},
        {"the start of the echo at the end of output", "Welcome\r\n. ~/.vax",
         "Welcome\r\n. ~/.vax"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(through({c.output}), c.shown);
        EXPECT_EQ(through(bytewise(c.output)), c.shown) << "in pieces of one byte";
    }
    EXPECT_EQ(through({echo + editor}, ""), echo + editor) << "nothing typed: nothing dropped";
}

TEST(SourceEchoFilter, HoldsOnlyWhatMayBeginTheEcho) {
    SourceEchoFilter filter(k_typed);
    EXPECT_EQ(filter.pass("Welcome\r\n. ~/.vax"), "Welcome\r\n");
    EXPECT_TRUE(filter.holding());
    EXPECT_EQ(filter.pass("el_ssh_rc\r\n"), "");
    EXPECT_FALSE(filter.holding());
    EXPECT_TRUE(filter.passing());
    EXPECT_EQ(filter.pass(". ~/.vaxel_ssh_rc\r\n"), ". ~/.vaxel_ssh_rc\r\n");
}

} // namespace
} // namespace vaxel
