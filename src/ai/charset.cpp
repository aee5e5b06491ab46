#include "ai/charset.h"

#include "base/text.h"

#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include <array>
#include <memory>

namespace vaxel {

namespace {

std::string utf8_with_replacement(std::string_view bytes) {
    if (bytes.starts_with("\xEF\xBB\xBF"))
        bytes.remove_prefix(3);
    return to_valid_utf8(bytes);
}

// Labels that web clients read differently from ICU's names of the same word.
std::string icu_name_for(const std::string &label) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 12> k_aliases = {{
        {"gbk", "windows-936"},
        {"gb2312", "windows-936"},
        {"x-gbk", "windows-936"},
        {"gb_2312", "windows-936"},
        {"gb_2312-80", "windows-936"},
        {"csgb2312", "windows-936"},
        {"chinese", "windows-936"},
        {"iso-8859-1", "windows-1252"},
        {"latin1", "windows-1252"},
        {"us-ascii", "windows-1252"},
        {"ascii", "windows-1252"},
        {"big5", "windows-950"},
    }};
    for (auto [alias, name] : k_aliases) {
        if (label == alias)
            return std::string(name);
    }
    return label;
}

bool is_utf8_label(const std::string &label) {
    return label.empty() || label == "utf-8" || label == "utf8" || label == "unicode-1-1-utf-8";
}

} // namespace

std::string charset_of(std::string_view content_type) {
    std::size_t pos = content_type.find(';');
    while (pos != std::string_view::npos) {
        std::string_view rest = content_type.substr(pos + 1);
        std::size_t next = rest.find(';');
        std::string_view param = trim_view(rest.substr(0, next));
        if (auto eq = param.find('='); eq != std::string_view::npos &&
                                       ascii_lower(trim_view(param.substr(0, eq))) == "charset") {
            std::string_view value = trim_view(param.substr(eq + 1));
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
                value = value.substr(1, value.size() - 2);
            return ascii_lower(trim_view(value));
        }
        pos = next == std::string_view::npos ? next : pos + 1 + next;
    }
    return "";
}

std::string decode_body(std::string_view bytes, std::string_view content_type) {
    std::string label = charset_of(content_type);
    if (is_utf8_label(label) || bytes.empty())
        return utf8_with_replacement(bytes);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UConverter, decltype(&ucnv_close)> converter(
        ucnv_open(icu_name_for(label).c_str(), &status), ucnv_close);
    if (U_FAILURE(status) || !converter)
        return utf8_with_replacement(bytes);
    // Malformed input becomes U+FFFD (ICU's default for most converters is SUB, 0x1A).
    ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_SUBSTITUTE, nullptr, nullptr, nullptr,
                        &status);
    const UChar replacement[] = {0xFFFD};
    ucnv_setSubstString(converter.get(), replacement, 1, &status);
    status = U_ZERO_ERROR;
    std::u16string wide(bytes.size() * 2 + 16, u'\0');
    int32_t length =
        ucnv_toUChars(converter.get(), reinterpret_cast<UChar *>(wide.data()), int32_t(wide.size()),
                      bytes.data(), int32_t(bytes.size()), &status);
    if (U_FAILURE(status))
        return utf8_with_replacement(bytes);
    wide.resize(std::size_t(length));
    std::string out(wide.size() * 3 + 1, '\0');
    int32_t written = 0;
    status = U_ZERO_ERROR;
    u_strToUTF8WithSub(out.data(), int32_t(out.size()), &written,
                       reinterpret_cast<const UChar *>(wide.data()), int32_t(wide.size()), 0xFFFD,
                       nullptr, &status);
    if (U_FAILURE(status))
        return utf8_with_replacement(bytes);
    out.resize(std::size_t(written));
    return out;
}

} // namespace vaxel
