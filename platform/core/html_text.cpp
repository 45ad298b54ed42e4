/*
 * Both public functions share one pass over the bytes and differ only in what a line feed becomes.
 */
#include "platform/core/html_text.h"

namespace platform {
namespace {

std::string escaped(std::string_view text, bool line_breaks) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            case '\n':
                out += line_breaks ? "<br/>" : "\n";
                break;
            // Dropping it makes a Windows line end count once: "a\r\nb" gives a<br/>b from
            // html_text.
            case '\r':
                break;
            default:
                // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be
                // negative there, pass as control characters and turn into spaces.
                if (static_cast<unsigned char>(c) < 0x20 && c != '\t') {
                    out += ' ';
                } else {
                    out += c;
                }
        }
    }
    return out;
}

}  // namespace

std::string html_escape(std::string_view text) {
    return escaped(text, false);
}

std::string html_text(std::string_view text) {
    return escaped(text, true);
}

}  // namespace platform
