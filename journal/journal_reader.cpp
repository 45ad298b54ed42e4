#include "journal/journal_reader.h"

namespace journal {

JournalRead read_journal(std::string_view bytes, const std::function<bool(const Record&)>& go_on) {
    JournalRead out;
    std::size_t from = 0;
    int32_t line_no = 0;
    Numbering numbering;
    while (from < bytes.size()) {
        const std::size_t end = bytes.find('\n', from);
        ++line_no;
        if (end == std::string_view::npos) {
            // A record is written with its line end in one piece; without it
            // the write was cut short and the record is not whole.
            if (line_no == 1) return out;
            out.status = ReadStatus::torn_tail;
            return out;
        }
        std::string_view line = bytes.substr(from, end - from);
        from = end + 1;
        // A journal copied through Windows has CR LF line ends; the checksum is the text's.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line_no == 1) {
            const std::optional<int32_t> version = parse_header_line(line);
            if (!version) {
                out.status = ReadStatus::not_journal;
                return out;
            }
            out.version = *version;
            if (*version < 1 || *version > format_version) {
                out.status = ReadStatus::other_version;
                return out;
            }
            continue;
        }
        ParsedLine parsed = parse_record_line(line, out.version);
        if (parsed.fault == LineFault::none) {
            // Version 1 lines carry no number: they get the ones they stand at.
            Record expected = parsed.record;
            numbering.stamp(expected);
            if (out.version == 1) {
                parsed.record = expected;
            } else if (parsed.record.seq != expected.seq || parsed.record.race != expected.race) {
                parsed.fault = LineFault::out_of_place;
            }
        }
        if (parsed.fault != LineFault::none) {
            out.status = ReadStatus::bad_line;
            out.bad_line = line_no;
            out.fault = parsed.fault;
            return out;
        }
        out.records.push_back(std::move(parsed.record));
        if (go_on && !go_on(out.records.back())) {
            out.status = ReadStatus::stopped;
            return out;
        }
    }
    out.status = line_no == 0 ? ReadStatus::empty : ReadStatus::whole;
    return out;
}

}  // namespace journal
