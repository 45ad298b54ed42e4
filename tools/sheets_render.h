#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tools {

struct Rendered {
    std::vector<std::string> names;   // the files made, UTF-8, by name
    std::vector<std::string> faults;  // why the folder's sheets cannot be made whole
};

// Makes into `scratch` every sheet the program writes into `folder`: each confirmed race's page
// and tables (where its protocol was written), each race day's sheets and each season's sheets,
// from the journals and the stores alone. Reads the folder and changes nothing in it; a damaged
// journal or store, or a folder that is none, is a fault and nothing more is made.
Rendered render_sheets(const std::filesystem::path& folder, const std::filesystem::path& scratch);

}  // namespace tools
