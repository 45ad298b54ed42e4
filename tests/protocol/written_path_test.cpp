/*
 * Checks that a path counts as inside a folder only when, once its dots are resolved, it names an
 * entry directly in that folder.
 */
#include "protocol/written_path.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

namespace {

struct PathCase {
    const char* name;
    const char* path;  // relative to the folder unless absolute
    bool inside;
};

// GoogleTest finds this printer by argument-dependent lookup, so it must stay in the same
// namespace as PathCase.
void PrintTo(const PathCase& c, std::ostream* os) {
    *os << c.name;
}

const PathCase path_cases[] = {
    {"plain_name", "Eco-expert Race1 Group2 05-07-2007 14-30.txt", true},
    {"cyrillic_name", "Протокол гонки.csv", true},
    {"dot_dot_up", "../evil Race1.txt", false},
    {"deep_climb", "../../../tmp/x/evil Race1.txt", false},
    {"into_a_subfolder", "sub/evil.txt", false},
    {"down_and_back_up", "sub/../inside.txt", true},
    {"absolute_elsewhere", "/tmp/evil.txt", false},
    {"the_folder_itself", ".", false},
    {"its_parent", "..", false},
    {"empty", "", false},
};

class StaysInside : public testing::TestWithParam<PathCase> {};

TEST_P(StaysInside, OnlyANameDirectlyInTheFolder) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = QString::fromUtf8(GetParam().path);
    // Absolute and empty paths are passed unchanged; putting the folder in front would turn them
    // into different cases.
    const QString full = path.startsWith('/') || path.isEmpty() ? path : dir.path() + "/" + path;
    EXPECT_EQ(protocol::stays_inside(dir.path(), full), GetParam().inside) << full.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Paths, StaysInside, testing::ValuesIn(path_cases),
                         [](const testing::TestParamInfo<PathCase>& info) {
                             return std::string(info.param.name);
                         });

// An empty folder must not be taken for the current directory, where "a.txt" would count as
// inside.
TEST(StaysInsideFolder, NoFolderHoldsNothing) {
    EXPECT_FALSE(protocol::stays_inside({}, QStringLiteral("a.txt")));
}

}  // namespace
