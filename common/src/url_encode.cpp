/*
 * Percent-encodes text byte by byte. Letters, digits and a few URL punctuation marks pass through;
 * every other byte, each byte of a multibyte character included, becomes % followed by two
 * uppercase hex digits.
 */
#include "zunta/url_encode.h"

namespace zunta {

bool IsUrlPassThrough(unsigned char byte) {
    if ((byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') ||
        (byte >= 'a' && byte <= 'z')) {
        return true;
    }
    switch (byte) {
        case '&':
        case '-':
        case '.':
        case '/':
        case ':':
        case ';':
        case '=':
        case '?':
        case '_':
            return true;
        default:
            return false;
    }
}

std::string UrlEncode(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    // Three bytes per input byte is the longest the output can get.
    out.reserve(text.size() * 3);
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (IsUrlPassThrough(byte)) {
            out.push_back(c);
        } else {
            out.push_back('%');
            // The high nibble comes first, so a space (0x20) gives "%20"; '%' itself is not passed
            // through and becomes "%25".
            out.push_back(kHex[byte >> 4]);
            out.push_back(kHex[byte & 0x0F]);
        }
    }
    return out;
}

}  // namespace zunta
