#include "platform/core/html_text.h"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

struct Case {
    std::string text;
    std::string escaped;  // inside an element or an attribute
    std::string lines;    // shown on its lines
};

// Every character either of the pages escaped before they shared this one.
const Case cases[] = {
    {"", "", ""},
    {"&", "&amp;", "&amp;"},
    {"<", "&lt;", "&lt;"},
    {">", "&gt;", "&gt;"},
    {"\"", "&quot;", "&quot;"},
    {"'", "&#39;", "&#39;"},
    {"<script>alert('x')</script>", "&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;",
     "&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;"},
    {"&amp;", "&amp;amp;", "&amp;amp;"},
    {"Иванов «Волна» — ёлка", "Иванов «Волна» — ёлка", "Иванов «Волна» — ёлка"},
    {"a\nb", "a\nb", "a<br/>b"},
    {"a\r\nb", "a\nb", "a<br/>b"},
    {"a\tb", "a\tb", "a\tb"},
    {std::string("a\0b\x01\x1f", 5), "a b  ", "a b  "},
    {"\x7f", "\x7f", "\x7f"},
};

TEST(HtmlText, EscapesEachMarkupAndControlCharacterAndPassesUtf8) {
    for (const Case& c : cases) {
        EXPECT_EQ(html_escape(c.text), c.escaped) << c.text;
        EXPECT_EQ(html_text(c.text), c.lines) << c.text;
    }
}

}  // namespace
}  // namespace platform
