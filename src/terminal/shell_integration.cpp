#include "terminal/shell_integration.h"

#include "base/text.h"

#include <array>
#include <string>

namespace vaxel {

namespace {

constexpr std::string_view k_posix_script =
    "# Vaxel SSH realtime directory integration (POSIX sh / dash / ksh)\n"
    "__vaxel_osc7() { printf '\\033]7;file://localhost%s\\a' \"$PWD\"; }\n"
    "case \"${PS1-}\" in\n"
    "  *'$(__vaxel_osc7)'*) ;;\n"
    "  *) PS1=\"${PS1}\\$(__vaxel_osc7)\" ;;\n"
    "esac\n"
    "__vaxel_osc7\n"
    "printf '\\033[1A\\r\\033[2K'\n";

constexpr std::string_view k_bash_zsh_script =
    "# Vaxel SSH realtime directory integration (bash / zsh)\n"
    "__vaxel_osc7() { printf '\\033]7;file://localhost%s\\a' \"$PWD\"; }\n"
    "if [ -n \"${BASH_VERSION-}\" ]; then\n"
    "  case \"$(declare -p PROMPT_COMMAND 2>/dev/null)\" in\n"
    "    \"declare -a\"*) PROMPT_COMMAND=(__vaxel_osc7 \"${PROMPT_COMMAND[@]}\") ;;\n"
    "    *) PROMPT_COMMAND=\"__vaxel_osc7${PROMPT_COMMAND:+;$PROMPT_COMMAND}\" ;;\n"
    "  esac\n"
    "elif [ -n \"${ZSH_VERSION-}\" ]; then\n"
    "  precmd_functions+=(__vaxel_osc7)\n"
    "fi\n"
    "__vaxel_osc7\n"
    "printf '\\033[1A\\r\\033[2K'\n";

constexpr std::string_view k_fish_script = "# Vaxel SSH realtime directory integration (fish)\n"
                                           "function __vaxel_osc7 --on-variable PWD\n"
                                           "    printf '\\033]7;file://localhost%s\\a' \"$PWD\"\n"
                                           "end\n"
                                           "__vaxel_osc7\n"
                                           "printf '\\033[1A\\r\\033[2K'\n";

const std::array<ShellIntegrationScript, 3> k_scripts = {{
    {".vaxel_ssh_rc.sh", k_posix_script, ". ~/.vaxel_ssh_rc.sh\r"},
    {".vaxel_ssh_rc", k_bash_zsh_script, ". ~/.vaxel_ssh_rc\r"},
    {".vaxel_ssh_rc.fish", k_fish_script, "source ~/.vaxel_ssh_rc.fish\r"},
}};

} // namespace

const ShellIntegrationScript &shell_integration_script(ShellKind kind) {
    return k_scripts[static_cast<std::size_t>(kind)];
}

std::optional<ShellKind> shell_kind_from_probe(std::string_view output) {
    std::string text = trim(output);
    if (text.empty())
        return std::nullopt;
    std::size_t slash = text.rfind('/');
    std::string name = ascii_lower(slash == std::string::npos ? text : text.substr(slash + 1));
    for (std::string_view posix : {"sh", "ash", "ksh", "dash", "mksh", "yash", "ksh93"})
        if (name == posix)
            return ShellKind::Posix;
    if (name == "bash" || name == "zsh")
        return ShellKind::BashZsh;
    if (name == "fish")
        return ShellKind::Fish;
    return std::nullopt;
}

} // namespace vaxel
