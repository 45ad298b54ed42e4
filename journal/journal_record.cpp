/*
 * Turns race records into checked lines of text and back. A line is the kind's name, the common
 * fields and the kind's own fields, parted by single spaces, then the mark " *" and a CRC-32 in
 * eight hex digits. record_line and parse_record_line walk the same table, kind_rows, for the
 * journal's version, so they agree on the order of fields. Records are made by record_from_event
 * or arm_record without a number or race; Numbering gives them both, and has to do so before a
 * line of version 2 or later is written.
 */
#include "journal/journal_record.h"

#include <zlib.h>

#include <charconv>
#include <cstdio>
#include <type_traits>
#include <vector>

namespace journal {
namespace {

struct CorrectionName {
    engine::CorrectionKind kind;
    std::string_view name;
};

// These words stand in journals already written: change one, and the lines that use it become
// malformed. A kind without a row here is written as "?", which no reader of an operation accepts.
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

// The first three are all that version 1 knew; the others name their crossing.
bool names_crossing(std::string_view correction) {
    // Tested by exclusion, so undo and redo count as naming a crossing too, and so would a new
    // correction unless it is listed here.
    return correction != "remove_last" && correction != "restore_removed" &&
           correction != "move_last";
}

uint32_t crc_of(std::string_view text) {
    // Called with Z_NULL, crc32 only gives its starting value; the text goes in with the next
    // call.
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
        // Where char is signed, a Cyrillic byte such as 0xD0 would be negative, pass the <= 0x20
        // test and be escaped.
        const auto b = static_cast<unsigned char>(c);
        // A space would split the field in two, and a bare % would read back as the start of an
        // escape. "Группа 1" becomes "Группа%201".
        if (b <= 0x20 || b == 0x7F || c == '%' || c == '*') {
            // Room for the %, two digits and the closing zero; a byte never needs more than two
            // digits.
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
        // Both digits must lie inside the text: "%20" has size 3 and passes with i at 0, as 2 < 3,
        // while "a%2" is refused with i at 1, as 3 is not.
        if (i + 2 >= text.size()) return std::nullopt;
        const int hi = hex_digit(text[i + 1]);
        const int lo = hex_digit(text[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
        // Steps over the two digits; the loop's own ++i steps over the %.
        i += 2;
    }
    return out;
}

// Splits the text before the checksum at single spaces.
std::vector<std::string_view> fields_of(std::string_view text) {
    // Two spaces in a row give an empty field instead of being skipped, which is how an empty text
    // survives the round trip. There is at least one field even for an empty text, so callers may
    // read the first without a test. The views point into the line's bytes and must not outlive
    // them.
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

// The whole field has to be a number that fits the type: an overflow fails, and so does "12x",
// although from_chars reads its 12. In that last case out has already been changed, so it must not
// be used after a false answer.
template <class T>
bool number(std::string_view field, T& out) {
    if (field.empty()) return false;
    const char* end = field.data() + field.size();
    const auto [ptr, ec] = std::from_chars(field.data(), end, out);
    return ec == std::errc() && ptr == end;
}

// Splits "text *XXXXXXXX" and checks the checksum.
std::optional<std::string_view> checked_text(std::string_view line) {
    // The mark takes ten characters (a space, a star and eight digits), and at least one of text
    // must stand before it.
    if (line.size() < 11) return std::nullopt;
    const std::string_view mark = line.substr(line.size() - 10);
    if (mark[0] != ' ' || mark[1] != '*') return std::nullopt;
    uint32_t crc = 0;
    for (std::size_t i = 2; i < mark.size(); ++i) {
        const int d = hex_digit(mark[i]);
        if (d < 0) return std::nullopt;
        // Eight digits of four bits fill the 32 bits exactly, so no digit is pushed out.
        crc = crc * 16 + static_cast<uint32_t>(d);
    }
    const std::string_view text = line.substr(0, line.size() - 10);
    if (crc_of(text) != crc) return std::nullopt;
    return text;
}

// --- the table of record kinds ---------------------------------------------------------------
// Each kind's row names it and lists its fields in the order of its line; the same row writes a
// line and reads it back, so a field left out of a row is lost both ways and the round trip of
// that kind fails.

using engine::RaceSettings;
using platform::LocalDateTime;

// One field of a line as a pair of plain function pointers, which lambdas without captures convert
// to. Writing cannot report a failure; reading answers false when the text is no value for the
// field.
struct Field {
    void (*write)(const Record&, std::string&);
    bool (*read)(std::string_view, Record&);
};

// The member of a record that a path of members leads to: &Record::settings, &RaceSettings::...
template <auto... path>
auto& member(Record& r) {
    // Folds from the left, each step taking a member of the result before it: the path settings,
    // event_datetime, year gives r.settings.event_datetime.year.
    return (r.*....*path);
}
template <auto... path>
const auto& member(const Record& r) {
    return (r.*....*path);
}

// Makes the writer and reader of one member. Its type picks the form when compiled: digits for an
// arithmetic type, escaped text for anything else, which therefore has to work as a string.
template <auto... path>
constexpr Field field() {
    return {[](const Record& r, std::string& text) {
                const auto& value = member<path...>(r);
                if constexpr (std::is_arithmetic_v<std::decay_t<decltype(value)>>) {
                    text += std::to_string(value);
                } else {
                    text += escaped(value);
                }
            },
            [](std::string_view f, Record& r) {
                auto& value = member<path...>(r);
                if constexpr (std::is_arithmetic_v<std::decay_t<decltype(value)>>) {
                    return number(f, value);
                } else {
                    const std::optional<std::string> t = unescaped(f);
                    if (t) value = *t;
                    return t.has_value();
                }
            }};
}

// A correction's operation: only those this version knows, as any other would not mean the same.
constexpr Field operation_field() {
    return {[](const Record& r, std::string& text) { text += escaped(r.outcome); },
            [](std::string_view f, Record& r) {
                // Compared without unescaping, as the names hold only letters and underscores,
                // which escaped leaves alone.
                if (!correction_from_name(f)) return false;
                r.outcome = f;
                return true;
            }};
}

// A merge's operation: a crossing taken or put, nothing else.
constexpr Field merge_operation_field() {
    return {[](const Record& r, std::string& text) { text += escaped(r.outcome); },
            [](std::string_view f, Record& r) {
                // These are the words correction_name gives for the two kinds. record_from_event
                // does not check a merge's operation, so another one would be written but refused
                // here.
                if (f != "remove_at" && f != "add_at") return false;
                r.outcome = f;
                return true;
            }};
}

// A line must have exactly as many fields as its row gives for the version. A field added to
// `fields` of a kind already in use would make its earlier lines malformed, so a later field needs
// a list of its own, as since_v2 is.
struct KindRow {
    RecordKind kind;
    std::string_view name;
    std::vector<Field> fields;
    // Fields a kind gained in version 2, after its others; version 1 lines have none of them.
    std::vector<Field> since_v2 = {};
    // The first version that has the kind; in an earlier one its name is no kind.
    int32_t since = 1;
};

const std::vector<KindRow>& kind_rows() {
    // Built on the first call and unchanged until the program ends, so the row pointers given out
    // by row_of and row_named stay valid.
    static const std::vector<KindRow> rows = {
        {RecordKind::arm,
         "arm",
         {field<&Record::settings, &RaceSettings::racer_count>(),
          field<&Record::settings, &RaceSettings::min_lap_ms>(),
          field<&Record::settings, &RaceSettings::race_duration_ms>(),
          field<&Record::settings, &RaceSettings::event_datetime, &LocalDateTime::year>(),
          field<&Record::settings, &RaceSettings::event_datetime, &LocalDateTime::month>(),
          field<&Record::settings, &RaceSettings::event_datetime, &LocalDateTime::day>(),
          field<&Record::settings, &RaceSettings::event_datetime, &LocalDateTime::hour>(),
          field<&Record::settings, &RaceSettings::event_datetime, &LocalDateTime::minute>(),
          field<&Record::settings, &RaceSettings::event_datetime, &LocalDateTime::second>(),
          field<&Record::settings, &RaceSettings::class_token>(),
          field<&Record::settings, &RaceSettings::heat_token>(),
          field<&Record::settings, &RaceSettings::group_token>(),
          field<&Record::settings, &RaceSettings::class_text>(),
          field<&Record::settings, &RaceSettings::heat_text>(),
          field<&Record::settings, &RaceSettings::group_text>()}},
        {RecordKind::start, "start", {field<&Record::moment_ms>()}},
        {RecordKind::stop, "stop", {field<&Record::moment_ms>()}},
        {RecordKind::finish, "finish", {field<&Record::moment_ms>()}},
        {RecordKind::cancel, "cancel", {}},
        {RecordKind::confirm, "confirm", {}},
        {RecordKind::lap,
         "lap",
         {field<&Record::racer>(), field<&Record::lap>(), field<&Record::moment_ms>(),
          field<&Record::lap_ms>()}},
        {RecordKind::close,
         "close",
         {field<&Record::racer>(), field<&Record::lap>(), field<&Record::moment_ms>(),
          field<&Record::lap_ms>(), field<&Record::finish_ms>()}},
        {RecordKind::protocol,
         "protocol",
         {field<&Record::outcome>(), field<&Record::file_name>()}},
        {RecordKind::resume, "resume", {field<&Record::moment_ms>(), field<&Record::shift_ms>()}},
        {RecordKind::correction,
         "correction",
         {operation_field(), field<&Record::racer>(), field<&Record::to_racer>()},
         {field<&Record::lap>(), field<&Record::moment_ms>()}},
        {RecordKind::report,
         "report",
         {field<&Record::station>(), field<&Record::racer>(), field<&Record::moment_ms>(),
          field<&Record::lap_ms>(), field<&Record::sequence>()},
         {},
         3},
        {RecordKind::merge,
         "merge",
         {merge_operation_field(), field<&Record::racer>(), field<&Record::lap>(),
          field<&Record::moment_ms>()},
         {},
         3},
        {RecordKind::stations,
         "stations",
         {field<&Record::outcome>(), field<&Record::setup>()},
         {},
         3},
    };
    return rows;
}

const KindRow* row_of(RecordKind kind) {
    for (const KindRow& row : kind_rows()) {
        if (row.kind == kind) return &row;
    }
    return nullptr;
}

const KindRow* row_named(std::string_view name, int32_t version) {
    for (const KindRow& row : kind_rows()) {
        // A kind newer than the journal counts as unknown: "report" has since 3, so in a version 2
        // journal this gives null.
        if (row.name == name) return row.since <= version ? &row : nullptr;
    }
    return nullptr;
}

// A kind's own fields in a line of the given version.
std::vector<Field> own_fields(const KindRow& row, int32_t version) {
    // A copy, as it may grow: a correction has three fields of its own in version 1 and five from
    // version 2 on.
    std::vector<Field> fields = row.fields;
    if (version >= 2) fields.insert(fields.end(), row.since_v2.begin(), row.since_v2.end());
    return fields;
}

// The fields every line has before its kind's own: version 1 the wall time; version 2 also the
// line's number and race.
std::vector<Field> common_fields(int32_t version) {
    // A start with number 2 in race 900, at wall time 1000 and moment 0, is "start 1000 0" in
    // version 1 and "start 2 900 1000 0" later.
    if (version == 1) return {field<&Record::wall_ms>()};
    return {field<&Record::seq>(), field<&Record::race>(), field<&Record::wall_ms>()};
}

}  // namespace

void Numbering::stamp(Record& record) {
    // An arm opens a new race, and its wall time becomes the race's mark. The reset comes before
    // the stamping so that the arm itself is number 1: an arm at 5000 gets 1 and 5000, the start
    // after it 2 and 5000. The count carries over between calls, so records must be stamped in the
    // journal's order.
    if (record.kind == RecordKind::arm) {
        next_ = 1;
        race_ = record.wall_ms;
    }
    record.seq = next_++;
    record.race = race_;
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

// Copies just the values that the kind's line has room for, so that the record equals the one read
// back from it. The number and race are left for Numbering to fill.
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
            // Set before the rest, as names_crossing reads it here and again when the moment is
            // cleared below.
            r.outcome = correction_name(event.correction);
            r.racer = event.racer;
            r.to_racer = event.to_racer;
            if (names_crossing(r.outcome)) r.lap = event.lap;
            break;
        case engine::RaceEventKind::report:
            r.kind = RecordKind::report;
            r.station = event.station;
            r.racer = event.racer;
            r.lap_ms = event.lap_ms;
            r.sequence = event.sequence;
            break;
        case engine::RaceEventKind::merge:
            r.kind = RecordKind::merge;
            r.outcome = correction_name(event.correction);
            r.racer = event.racer;
            r.lap = event.lap;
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

// The wall time given here also marks the race: Numbering hands it on to the records that follow.
Record arm_record(const engine::RaceSettings& settings, int64_t wall_ms) {
    Record r;
    r.kind = RecordKind::arm;
    r.wall_ms = wall_ms;
    r.settings = settings;
    return r;
}

std::string checked_line(std::string_view text) {
    // The mark, eight digits, the line feed and the closing zero take 12 characters. The line feed
    // belongs to the same string because a reader takes a line without one as cut short.
    char buf[16];
    std::snprintf(buf, sizeof buf, " *%08X\n", crc_of(text));
    return std::string(text) + buf;
}

std::string header_line(int32_t version) {
    // The header has the same checksum as a record, so a damaged version number is not taken for a
    // real one.
    return checked_line(std::string(format_name) + " " + std::to_string(version));
}

std::string record_line(const Record& r, int32_t version) {
    // The version is not compared with the row's `since`, so the caller must pass one that has the
    // kind: a report written for version 2 would be refused on reading as an unknown kind. A kind
    // without a row gets the name "?" and is refused the same way.
    const KindRow* row = row_of(r.kind);
    std::string text(row != nullptr ? row->name : "?");
    for (const Field& f : common_fields(version)) {
        text += ' ';
        f.write(r, text);
    }
    if (row != nullptr) {
        for (const Field& f : own_fields(*row, version)) {
            text += ' ';
            f.write(r, text);
        }
    }
    return checked_line(text);
}

std::optional<int32_t> parse_header_line(std::string_view line) {
    const std::optional<std::string_view> text = checked_text(line);
    if (!text) return std::nullopt;
    const std::vector<std::string_view> f = fields_of(*text);
    int32_t version = 0;
    // Accepts whatever version reads as a number; read_journal decides whether it can read that
    // version.
    if (f.size() != 2 || f[0] != format_name || !number(f[1], version)) return std::nullopt;
    return version;
}

ParsedLine parse_record_line(std::string_view line, int32_t version) {
    ParsedLine out;
    const std::optional<std::string_view> text = checked_text(line);
    // Checked before the text is split, so a damaged line is reported as such and not as an
    // unknown kind.
    if (!text) {
        out.fault = LineFault::checksum;
        return out;
    }
    const std::vector<std::string_view> f = fields_of(*text);
    const KindRow* row = row_named(f[0], version);
    if (row == nullptr) {
        out.fault = LineFault::unknown_kind;
        return out;
    }
    Record& r = out.record;
    r.kind = row->kind;
    const std::vector<Field> common = common_fields(version);
    const std::vector<Field> own = own_fields(*row, version);
    // The 1 is the kind's name. A lap in version 2 has 1 + 3 + 4 = 8 fields.
    bool ok = f.size() == 1 + common.size() + own.size();
    std::size_t i = 1;
    // `ok &&` also guards the index: with a wrong count no field is touched, and after the first
    // failure none of the later ones is read.
    for (const Field& field : common) ok = ok && field.read(f[i++], r);
    for (const Field& field : own) ok = ok && field.read(f[i++], r);
    // Version 1 knew only the corrections of a racer's last crossing.
    ok = ok && !(version == 1 && r.kind == RecordKind::correction && names_crossing(r.outcome));
    // The record may be partly filled by now, so the caller must look at the fault before using
    // it.
    if (!ok) out.fault = LineFault::malformed;
    return out;
}

}  // namespace journal
