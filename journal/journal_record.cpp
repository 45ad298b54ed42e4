#include "journal/journal_record.h"

#include <zlib.h>

#include <charconv>
#include <cstdio>
#include <vector>

namespace journal {
namespace {

struct KindName {
    RecordKind kind;
    std::string_view name;
};

constexpr KindName kind_names[] = {
    {RecordKind::arm, "arm"},
    {RecordKind::start, "start"},
    {RecordKind::stop, "stop"},
    {RecordKind::finish, "finish"},
    {RecordKind::cancel, "cancel"},
    {RecordKind::confirm, "confirm"},
    {RecordKind::lap, "lap"},
    {RecordKind::close, "close"},
    {RecordKind::protocol, "protocol"},
    {RecordKind::resume, "resume"},
    {RecordKind::correction, "correction"},
};

struct CorrectionName {
    engine::CorrectionKind kind;
    std::string_view name;
};

constexpr CorrectionName correction_names[] = {
    {engine::CorrectionKind::remove_last, "remove_last"},
    {engine::CorrectionKind::restore_removed, "restore_removed"},
    {engine::CorrectionKind::move_last, "move_last"},
    {engine::CorrectionKind::remove_at, "remove_at"},
    {engine::CorrectionKind::add_at, "add_at"},
    {engine::CorrectionKind::move_at, "move_at"},
    {engine::CorrectionKind::undo, "undo"},
    {engine::CorrectionKind::redo, "redo"},
};

// The first three keep the line they always had; the others name their crossing.
bool names_crossing(std::string_view correction) {
    return correction != "remove_last" && correction != "restore_removed" &&
           correction != "move_last";
}

std::string_view kind_name(RecordKind kind) {
    for (const KindName& k : kind_names) {
        if (k.kind == kind) return k.name;
    }
    return "?";
}

uint32_t crc_of(std::string_view text) {
    uLong crc = crc32(0L, Z_NULL, 0);
    // zlib takes a uInt length; a line is far below that.
    crc = crc32(crc, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size()));
    return static_cast<uint32_t>(crc);
}

// Texts keep the line's shape: no spaces, line ends or the checksum's mark;
// everything else, Cyrillic included, stays as it is.
std::string escaped(std::string_view text) {
    std::string out;
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b <= 0x20 || b == 0x7F || c == '%' || c == '*') {
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", b);
            out += buf;
        } else {
            out += c;
        }
    }
    return out;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::optional<std::string> unescaped(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        if (i + 2 >= text.size()) return std::nullopt;
        const int hi = hex_digit(text[i + 1]);
        const int lo = hex_digit(text[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return out;
}

// Splits the text before the checksum at single spaces.
std::vector<std::string_view> fields_of(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t from = 0;
    while (true) {
        const std::size_t at = text.find(' ', from);
        if (at == std::string_view::npos) {
            out.push_back(text.substr(from));
            return out;
        }
        out.push_back(text.substr(from, at - from));
        from = at + 1;
    }
}

template <class T>
bool number(std::string_view field, T& out) {
    if (field.empty()) return false;
    const char* end = field.data() + field.size();
    const auto [ptr, ec] = std::from_chars(field.data(), end, out);
    return ec == std::errc() && ptr == end;
}

// Splits "text *XXXXXXXX" and checks the checksum.
std::optional<std::string_view> checked_text(std::string_view line) {
    if (line.size() < 11) return std::nullopt;
    const std::string_view mark = line.substr(line.size() - 10);
    if (mark[0] != ' ' || mark[1] != '*') return std::nullopt;
    uint32_t crc = 0;
    for (std::size_t i = 2; i < mark.size(); ++i) {
        const int d = hex_digit(mark[i]);
        if (d < 0) return std::nullopt;
        crc = crc * 16 + static_cast<uint32_t>(d);
    }
    const std::string_view text = line.substr(0, line.size() - 10);
    if (crc_of(text) != crc) return std::nullopt;
    return text;
}

}  // namespace

bool Record::operator==(const Record& o) const {
    const auto& a = settings;
    const auto& b = o.settings;
    const bool same_settings = a.racer_count == b.racer_count && a.min_lap_ms == b.min_lap_ms &&
                               a.race_duration_ms == b.race_duration_ms &&
                               a.event_datetime.year == b.event_datetime.year &&
                               a.event_datetime.month == b.event_datetime.month &&
                               a.event_datetime.day == b.event_datetime.day &&
                               a.event_datetime.hour == b.event_datetime.hour &&
                               a.event_datetime.minute == b.event_datetime.minute &&
                               a.event_datetime.second == b.event_datetime.second &&
                               a.class_token == b.class_token && a.heat_token == b.heat_token &&
                               a.group_token == b.group_token && a.class_text == b.class_text &&
                               a.heat_text == b.heat_text && a.group_text == b.group_text;
    return kind == o.kind && wall_ms == o.wall_ms && racer == o.racer && lap == o.lap &&
           moment_ms == o.moment_ms && lap_ms == o.lap_ms && finish_ms == o.finish_ms &&
           shift_ms == o.shift_ms && to_racer == o.to_racer && same_settings &&
           outcome == o.outcome && file_name == o.file_name;
}

std::string_view correction_name(engine::CorrectionKind kind) {
    for (const CorrectionName& c : correction_names) {
        if (c.kind == kind) return c.name;
    }
    return "?";
}

std::optional<engine::CorrectionKind> correction_from_name(std::string_view name) {
    for (const CorrectionName& c : correction_names) {
        if (c.name == name) return c.kind;
    }
    return std::nullopt;
}

Record record_from_event(const engine::RaceEvent& event, int64_t wall_ms) {
    Record r;
    switch (event.kind) {
        case engine::RaceEventKind::start:
            r.kind = RecordKind::start;
            break;
        case engine::RaceEventKind::stop:
            r.kind = RecordKind::stop;
            break;
        case engine::RaceEventKind::finish:
            r.kind = RecordKind::finish;
            break;
        case engine::RaceEventKind::cancel:
            r.kind = RecordKind::cancel;
            break;
        case engine::RaceEventKind::confirm:
            r.kind = RecordKind::confirm;
            break;
        case engine::RaceEventKind::lap:
            r.kind = RecordKind::lap;
            break;
        case engine::RaceEventKind::close:
            r.kind = RecordKind::close;
            break;
        case engine::RaceEventKind::correction:
            r.kind = RecordKind::correction;
            r.outcome = correction_name(event.correction);
            r.racer = event.racer;
            r.to_racer = event.to_racer;
            if (names_crossing(r.outcome)) r.lap = event.lap;
            break;
    }
    r.wall_ms = wall_ms;
    r.moment_ms = event.moment_ms;
    if (r.kind == RecordKind::lap || r.kind == RecordKind::close) {
        r.racer = event.racer;
        r.lap = event.lap;
        r.lap_ms = event.lap_ms;
    }
    if (r.kind == RecordKind::close) r.finish_ms = event.finish_ms;
    // Kinds without a moment on their line keep none, so a record reads back as made.
    if (r.kind == RecordKind::cancel || r.kind == RecordKind::confirm ||
        (r.kind == RecordKind::correction && !names_crossing(r.outcome))) {
        r.moment_ms = 0;
    }
    return r;
}

Record arm_record(const engine::RaceSettings& settings, int64_t wall_ms) {
    Record r;
    r.kind = RecordKind::arm;
    r.wall_ms = wall_ms;
    r.settings = settings;
    return r;
}

std::string checked_line(std::string_view text) {
    char buf[16];
    std::snprintf(buf, sizeof buf, " *%08X\n", crc_of(text));
    return std::string(text) + buf;
}

std::string header_line() {
    return checked_line(std::string(format_name) + " " + std::to_string(format_version));
}

std::string record_line(const Record& r) {
    std::string text(kind_name(r.kind));
    auto add = [&text](const auto& value) {
        text += ' ';
        if constexpr (std::is_arithmetic_v<std::decay_t<decltype(value)>>) {
            text += std::to_string(value);
        } else {
            text += escaped(value);
        }
    };
    add(r.wall_ms);
    switch (r.kind) {
        case RecordKind::arm: {
            const engine::RaceSettings& s = r.settings;
            const platform::LocalDateTime& d = s.event_datetime;
            for (const int32_t v : {s.racer_count, s.min_lap_ms, s.race_duration_ms}) add(v);
            for (const int v : {d.year, d.month, d.day, d.hour, d.minute, d.second}) add(v);
            for (const std::string* t : {&s.class_token, &s.heat_token, &s.group_token,
                                         &s.class_text, &s.heat_text, &s.group_text}) {
                add(*t);
            }
            break;
        }
        case RecordKind::start:
        case RecordKind::stop:
        case RecordKind::finish:
            add(r.moment_ms);
            break;
        case RecordKind::cancel:
        case RecordKind::confirm:
            break;
        case RecordKind::lap:
        case RecordKind::close:
            for (const int32_t v : {r.racer, r.lap, r.moment_ms, r.lap_ms}) add(v);
            if (r.kind == RecordKind::close) add(r.finish_ms);
            break;
        case RecordKind::protocol:
            add(r.outcome);
            add(r.file_name);
            break;
        case RecordKind::resume:
            add(r.moment_ms);
            add(r.shift_ms);
            break;
        case RecordKind::correction:
            add(r.outcome);
            add(r.racer);
            add(r.to_racer);
            if (names_crossing(r.outcome)) {
                add(r.lap);
                add(r.moment_ms);
            }
            break;
    }
    return checked_line(text);
}

std::optional<int32_t> parse_header_line(std::string_view line) {
    const std::optional<std::string_view> text = checked_text(line);
    if (!text) return std::nullopt;
    const std::vector<std::string_view> f = fields_of(*text);
    int32_t version = 0;
    if (f.size() != 2 || f[0] != format_name || !number(f[1], version)) return std::nullopt;
    return version;
}

ParsedLine parse_record_line(std::string_view line) {
    ParsedLine out;
    const std::optional<std::string_view> text = checked_text(line);
    if (!text) {
        out.fault = LineFault::checksum;
        return out;
    }
    const std::vector<std::string_view> f = fields_of(*text);
    Record& r = out.record;
    bool known = false;
    for (const KindName& k : kind_names) {
        if (k.name == f[0]) {
            r.kind = k.kind;
            known = true;
        }
    }
    if (!known) {
        out.fault = LineFault::unknown_kind;
        return out;
    }
    auto wants = [&f](std::size_t n) { return f.size() == n; };
    bool ok = f.size() >= 2 && number(f[1], r.wall_ms);
    switch (r.kind) {
        case RecordKind::arm: {
            engine::RaceSettings& s = r.settings;
            platform::LocalDateTime& d = s.event_datetime;
            ok = ok && wants(17) && number(f[2], s.racer_count) && number(f[3], s.min_lap_ms) &&
                 number(f[4], s.race_duration_ms) && number(f[5], d.year) &&
                 number(f[6], d.month) && number(f[7], d.day) && number(f[8], d.hour) &&
                 number(f[9], d.minute) && number(f[10], d.second);
            std::string* texts[] = {&s.class_token, &s.heat_token, &s.group_token,
                                    &s.class_text,  &s.heat_text,  &s.group_text};
            for (std::size_t i = 0; ok && i < 6; ++i) {
                const std::optional<std::string> t = unescaped(f[11 + i]);
                ok = t.has_value();
                if (ok) *texts[i] = *t;
            }
            break;
        }
        case RecordKind::start:
        case RecordKind::stop:
        case RecordKind::finish:
            ok = ok && wants(3) && number(f[2], r.moment_ms);
            break;
        case RecordKind::cancel:
        case RecordKind::confirm:
            ok = ok && wants(2);
            break;
        case RecordKind::lap:
        case RecordKind::close:
            ok = ok && wants(r.kind == RecordKind::close ? 7 : 6) && number(f[2], r.racer) &&
                 number(f[3], r.lap) && number(f[4], r.moment_ms) && number(f[5], r.lap_ms) &&
                 (r.kind == RecordKind::lap || number(f[6], r.finish_ms));
            break;
        case RecordKind::protocol: {
            ok = ok && wants(4);
            std::optional<std::string> outcome, name;
            if (ok) outcome = unescaped(f[2]);
            if (ok) name = unescaped(f[3]);
            ok = ok && outcome && name;
            if (ok) {
                r.outcome = *outcome;
                r.file_name = *name;
            }
            break;
        }
        case RecordKind::resume:
            ok = ok && wants(4) && number(f[2], r.moment_ms) && number(f[3], r.shift_ms);
            break;
        case RecordKind::correction: {
            // Only the operations this version knows: any other would not mean the same.
            ok = ok && f.size() >= 3 && correction_from_name(f[2]).has_value();
            const bool crossing = ok && names_crossing(f[2]);
            ok = ok && wants(crossing ? 7 : 5) && number(f[3], r.racer) &&
                 number(f[4], r.to_racer) &&
                 (!crossing || (number(f[5], r.lap) && number(f[6], r.moment_ms)));
            if (ok) r.outcome = f[2];
            break;
        }
    }
    if (!ok) out.fault = LineFault::malformed;
    return out;
}

}  // namespace journal
