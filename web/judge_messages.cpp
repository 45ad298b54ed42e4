/*
 * Turns the text a judge's page sends into a PageMessage, and what the server has to say into JSON
 * text for that page. Wrong syntax, an unknown type, a missing or extra field or a number out of
 * range gives a default PageMessage, whose kind is invalid. JudgeSocket acts on the kind, and the
 * page's script chooses its action by the type written here.
 */
#include "web/judge_messages.h"

#include <limits>
#include <nlohmann/json.hpp>

namespace web {

namespace {

using json = nlohmann::json;

std::string dump(const nlohmann::ordered_json& document) {
    // A name that is not UTF-8 is shown with a replacement character rather than lost.
    return document.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

bool read_unsigned(const json& document, const char* key, uint64_t& out) {
    const auto it = document.find(key);
    if (it == document.end() || !it->is_number_integer()) return false;
    if (it->is_number_unsigned()) {
        out = it->get<uint64_t>();
        return true;
    }
    const int64_t value = it->get<int64_t>();
    if (value < 0) return false;
    out = static_cast<uint64_t>(value);
    return true;
}

bool read_signed(const json& document, const char* key, int64_t& out) {
    const auto it = document.find(key);
    if (it == document.end() || !it->is_number_integer()) return false;
    // 9223372036854775808, one past the largest int64_t, would come out negative from the get
    // below.
    if (it->is_number_unsigned() &&
        it->get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
        return false;
    }
    out = it->get<int64_t>();
    return true;
}

}  // namespace

PageMessage read_page_message(std::string_view text) {
    const json document = json::parse(text.begin(), text.end(), nullptr, false);
    if (document.is_discarded() || !document.is_object()) return {};
    const auto type = document.find("type");
    if (type == document.end() || !type->is_string()) return {};
    PageMessage message;
    const std::string& kind = type->get_ref<const std::string&>();
    if (kind == "pong") {
        // With all three fields found, a size of 3 means there is no fourth; kind is set only once
        // everything has passed.
        if (document.size() != 3 || !read_unsigned(document, "id", message.id) ||
            !read_signed(document, "t", message.page_ms)) {
            return {};
        }
        message.kind = PageMessage::Kind::pong;
        return message;
    }
    if (kind == "tap") {
        int64_t boat = 0;
        // The boat is read at 64 bits so that 2147483648 is seen as too large before the cast
        // narrows it. Whether the boat is the judge's own is left to JudgeSocket::on_tap.
        if (document.size() != 4 || !read_unsigned(document, "seq", message.id) ||
            !read_signed(document, "boat", boat) || !read_signed(document, "t", message.page_ms) ||
            boat < std::numeric_limits<int32_t>::min() ||
            boat > std::numeric_limits<int32_t>::max()) {
            return {};
        }
        message.boat = static_cast<int32_t>(boat);
        message.kind = PageMessage::Kind::tap;
        return message;
    }
    return {};
}

std::string hello_message(const JudgeAccess& access) {
    // Made an array outright, so that an empty list goes out as [] and not as null, whose length
    // the page could not read.
    nlohmann::ordered_json boats = nlohmann::ordered_json::array();
    for (std::size_t i = 0; i < access.boats.size(); ++i) {
        boats.push_back({{"boat", access.boats[i]},
                         {"name", i < access.boat_names.size() ? access.boat_names[i] : ""}});
    }
    return dump({{"type", "hello"},
                 {"judge", access.judge},
                 {"title", access.title},
                 {"boats", std::move(boats)}});
}

// Joined as text: {"a":1} gives {"type":"state","state":{"a":1}}, where dump would quote it as a
// string. The argument must be complete JSON, or the page cannot parse the message.
std::string state_message(const std::string& state_json) {
    // The state is already a JSON document of its own, made once for every page.
    return R"({"type":"state","state":)" + state_json + "}";
}

std::string ping_message(uint64_t id) {
    return dump({{"type", "ping"}, {"id", id}});
}

std::string synced_message(int32_t uncertainty_ms) {
    return dump({{"type", "synced"}, {"uncertainty", uncertainty_ms}});
}

std::string answer_message(uint64_t sequence, bool taken, std::string_view reason) {
    return dump(
        {{"type", "answer"}, {"seq", sequence}, {"taken", taken}, {"reason", std::string(reason)}});
}

// Unlike an answer, this leaves the tap in the page's queue, to go out again under the same
// number.
std::string later_message(uint64_t sequence) {
    return dump({{"type", "later"}, {"seq", sequence}});
}

std::string end_message(std::string_view type) {
    return dump({{"type", std::string(type)}});
}

}  // namespace web
