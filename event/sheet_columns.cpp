#include "event/sheet_columns.h"

namespace event {

std::vector<std::string> sheet_columns(const std::vector<int32_t>& heats) {
    std::vector<std::string> out = {"Место", "Участник", "Клуб", "Группа", "Номер"};
    for (int32_t k : heats) {
        out.push_back("Заезд " + std::to_string(k) + ", круги");
        out.push_back("Заезд " + std::to_string(k) + ", секунды");
    }
    out.insert(out.end(), {"Штраф, круги", "Круги", "Секунды"});
    return out;
}

}  // namespace event
