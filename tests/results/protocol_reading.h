#pragma once

// Reads back what the protocol says of each racer, so that the results can be
// held against the protocol's own numbers rather than against a second copy
// of the code that made them.

#include <QString>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace reading {

// A protocol time text in hundredths; nullopt for " >99 ".
inline std::optional<int64_t> protocol_hundredths(const std::string& text) {
    if (text == " >99 ") return std::nullopt;
    const QString t = QString::fromStdString(text);
    const QStringList parts = t.split(',');
    return parts.at(0).toLongLong() * 100 + parts.at(1).toLongLong();
}

// "31.25", "100,25", "0,98" in hundredths.
inline int64_t result_hundredths(QString text) {
    text.replace(',', '.');
    const QStringList parts = text.split('.');
    return parts.at(0).toLongLong() * 100 + parts.at(1).toLongLong();
}

struct ProtocolRacerText {
    int place = 0;
    int laps = 0;
    std::string finish, best;  // time texts
    int best_no = 0;
    std::vector<std::string> cells;  // lap time texts, one per lap
};

inline std::string after(const std::string& line, const std::string& label) {
    return line.substr(label.size());
}

inline bool starts(const std::string& line, const std::string& label) {
    return line.rfind(label, 0) == 0;
}

// Racer number to what its section of the protocol says.
inline std::map<int, ProtocolRacerText> read_protocol(const std::vector<std::string>& lines) {
    std::map<int, ProtocolRacerText> out;
    int k = 0;
    for (const std::string& line : lines) {
        if (starts(line, "Номер гонщика: ")) {
            k = std::stoi(after(line, "Номер гонщика: "));
        } else if (k == 0) {
            continue;
        } else if (starts(line, "|")) {
            for (std::size_t at = 1; at + 5 < line.size(); at += 6) {
                const std::string cell = line.substr(at, 5);
                if (cell != "     ") out[k].cells.push_back(cell);
            }
        } else if (starts(line, "Место в гонке: ")) {
            out[k].place = std::stoi(after(line, "Место в гонке: "));
        } else if (starts(line, "Количество кругов: ")) {
            out[k].laps = std::stoi(after(line, "Количество кругов: "));
        } else if (starts(line, "Суммарное время на финише: ")) {
            out[k].finish = after(line, "Суммарное время на финише: ").substr(0, 5);
        } else if (starts(line, "Лучшее время: ")) {
            const std::string rest = after(line, "Лучшее время: ");
            out[k].best = rest.substr(0, 5);
            const std::string no_label = "показано на круге: ";
            out[k].best_no = std::stoi(rest.substr(rest.find(no_label) + no_label.size()));
        }
    }
    return out;
}

}  // namespace reading
