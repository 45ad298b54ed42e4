// The page and the table through the results' module, loaded the first time a race is confirmed,
// and the protocol alone when the module cannot come on.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

#include "board/addition_shelf.h"
#include "board/board_menu.h"
#include "board/race_files.h"
#include "protocol/protocol_file.h"
#include "results/results_launch.h"
#include "tests/board/scoreboard_fixture.h"

namespace scoreboard_test {
namespace {

// Separators have no useful text, so they get a mark of their own. Comparing two such lists then
// also shows a separator added or moved.
QStringList menu_texts(const TForm1& board) {
    QStringList texts;
    for (const QAction* action : board.board_menu->menu()->actions()) {
        texts << (action->isSeparator() ? QStringLiteral("----") : action->text());
    }
    return texts;
}

// A board as the program makes it: no writer of its own, the results on the shelf.
class ResultsModuleTest : public ScoreboardTest {
  protected:
    // The base SetUp makes the form, so it runs first. Taking the writer away leaves the place
    // free for the one that put_on_shelf brings.
    void SetUp() override {
        ScoreboardTest::SetUp();
        form->set_results_writer(nullptr);
    }
    // The shelf was built on *form, so it has to go before the base TearDown takes the form down.
    void TearDown() override {
        shelf.reset();
        ScoreboardTest::TearDown();
    }
    void put_on_shelf(const QString& module_folder) {
        // Read before the shelf exists, so that later comparisons show anything the shelf or the
        // module adds to the menu.
        menu_before = menu_texts(*form);
        shelf = std::make_unique<board::AdditionShelf>(*form, board::AppOptions{}, module_folder);
        board::add_results_on_first_use(*form, *shelf, board::results_launch());
        shelf->start();
        pump_for(20);
    }
    // The protocol's full path without its last four characters, ".txt", ready for another suffix.
    QString stem() const { return protocol::protocol_file_name(form->race).chopped(4); }
    QStringList results_files() const {
        return QDir(folder.path()).entryList({"*.html", "*.csv", "*.xlsx"}, QDir::Files);
    }
    // Holds the start of the notice up to the given part of the reason, so callers compare it with
    // startsWith.
    QString notice_of(const QString& why_start) const {
        return "Дополнение «Страница и таблица гонки» не включено: " + why_start;
    }

    std::unique_ptr<board::AdditionShelf> shelf;
    QStringList menu_before;
};

TEST_F(ResultsModuleTest, TheFirstConfirmationLoadsTheModuleWhichWritesThePageAndTheTable) {
    put_on_shelf(board::AdditionShelf::installed_module_folder());
    EXPECT_FALSE(shelf->is_on("results")) << "nothing of the results before a confirmation";
    EXPECT_EQ(menu_texts(*form), menu_before) << "the menu as it always was";
    // SetUp left the form without a writer, so this one came with the shelf while the module is
    // still off. The first confirmation goes to it and brings the module on. The pointer is kept
    // just for the comparison at the end.
    board::ResultsWriter* stand_in = form->results_writer;
    ASSERT_NE(stand_in, nullptr);

    drive_to(Situation::confirmed);
    pump_for(20);
    EXPECT_TRUE(shelf->is_on("results")) << shelf->failure("results").toStdString();
    EXPECT_TRUE(messages.empty()) << messages.front().toStdString();
    EXPECT_EQ(form->protocol_outcome.result, protocol::WriteResult::written);
    EXPECT_TRUE(QFileInfo(stem() + ".txt").isFile());
    EXPECT_GT(QFileInfo(stem() + ".html").size(), 0);
    EXPECT_GT(QFileInfo(stem() + ".csv").size(), 0);
    QFile workbook(stem() + ".xlsx");
    ASSERT_TRUE(workbook.open(QIODevice::ReadOnly));
    EXPECT_EQ(workbook.read(2), "PK");
    EXPECT_NE(form->results_writer, stand_in) << "the module's own writer from now on";
    EXPECT_EQ(menu_texts(*form), menu_before) << "the module adds nothing to the menu";
}

// The overwrite question before the module comes on still covers the page and the table: after
// its "No" the earlier three stay, and this race's three go under the next free name.
TEST_F(ResultsModuleTest, AKeptEarlierPageSendsAllThreeToTheNextFreeName) {
    put_on_shelf(board::AdditionShelf::installed_module_folder());
    arm();
    const QString earlier = stem();
    {
        // The block closes the file, so the page is on the disk before the race is confirmed.
        QFile page(earlier + ".html");
        ASSERT_TRUE(page.open(QIODevice::WriteOnly));
        page.write("<p>earlier</p>");
    }
    overwrite_answer = false;
    // The race is taken on step by step, not with drive_to, because the earlier page has to lie
    // under this race's name before the confirmation.
    form->Button8->click();
    time_up();
    form->Button2->click();  // "Подтвердить"
    pump_for(20);

    ASSERT_EQ(questions.size(), 1u);
    EXPECT_TRUE(questions[0].contains(QDir::toNativeSeparators(earlier + ".html")));
    EXPECT_EQ(form->protocol_outcome.path, earlier + " (2).txt");
    QFile page(earlier + ".html");
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    EXPECT_EQ(page.readAll(), "<p>earlier</p>");
    for (const char* suffix : {" (2).txt", " (2).html", " (2).csv", " (2).xlsx"}) {
        EXPECT_GT(QFileInfo(earlier + suffix).size(), 0) << suffix;
    }
    EXPECT_FALSE(QFileInfo::exists(earlier + ".txt"));
}

TEST_F(ResultsModuleTest, WithoutTheModuleTheProtocolIsWrittenAndTheOperatorToldOnce) {
    const QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    put_on_shelf(empty.path());

    drive_to(Situation::confirmed);
    pump_for(50);
    EXPECT_EQ(form->protocol_outcome.result, protocol::WriteResult::written);
    EXPECT_TRUE(QFileInfo(stem() + ".txt").isFile());
    EXPECT_EQ(results_files(), QStringList{});
    EXPECT_FALSE(shelf->is_on("results"));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].startsWith(notice_of("нет файла его модуля")))
        << messages[0].toStdString();
    EXPECT_TRUE(messages[0].endsWith("Гонка идёт без него.")) << messages[0].toStdString();
    EXPECT_TRUE(form->Button6->isEnabled()) << "the Protocol button, as after any confirmation";
    EXPECT_EQ(menu_texts(*form), menu_before);

    // The next race: its protocol again, and no second notice.
    const QString first = protocol::protocol_file_name(form->race);
    // Another heat gives the protocol another file name. The check below makes sure of it, since
    // with the same name the second race would meet the first one's file.
    drive_to(Situation::confirmed, Parameters{.heat_index = 1});
    pump_for(50);
    const QString second = protocol::protocol_file_name(form->race);
    ASSERT_NE(second, first);
    EXPECT_EQ(form->protocol_outcome.path, second);
    EXPECT_TRUE(QFileInfo(second).isFile());
    EXPECT_TRUE(QFileInfo(first).isFile());
    EXPECT_EQ(results_files(), QStringList{});
    // The list still holds the first race's notice, so a count of one means that the second race
    // added none.
    EXPECT_EQ(messages.size(), 1u);
}

// A file that is no module of this program, in the module's place: the same, said once.
TEST_F(ResultsModuleTest, AFileThatIsNoModuleIsSaidOnceAndTheProtocolStands) {
    const QTemporaryDir other;
    ASSERT_TRUE(other.isValid());
    // The file gets the name the shelf looks for, so it is found and fails on loading, unlike the
    // empty folder above.
    const QString file =
        QDir(other.path())
            .filePath(board::AdditionShelf::module_file_base("results") + QStringLiteral(".so"));
    {
        QFile broken(file);
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        broken.write("not a library");
    }
    put_on_shelf(other.path());

    drive_to(Situation::confirmed);
    pump_for(50);
    EXPECT_TRUE(QFileInfo(stem() + ".txt").isFile());
    EXPECT_EQ(results_files(), QStringList{});
    ASSERT_EQ(messages.size(), 1u);
    // The reason begins with another word than for a missing file, which tells the two failures
    // apart. The rest of its text is left open.
    EXPECT_TRUE(messages[0].startsWith(notice_of("модуль"))) << messages[0].toStdString();
}

// A board without any writer (a test's, a read-only copy's) writes its protocol alone.
TEST_F(ResultsModuleTest, ABoardWithoutAWriterWritesTheProtocolAlone) {
    // put_on_shelf is not called, so the writer stays null as SetUp left it. That is no failure,
    // so no message is expected.
    drive_to(Situation::confirmed);
    pump_for(20);
    EXPECT_EQ(form->protocol_outcome.result, protocol::WriteResult::written);
    EXPECT_TRUE(QFileInfo(stem() + ".txt").isFile());
    EXPECT_EQ(results_files(), QStringList{});
    EXPECT_TRUE(messages.empty());
}

}  // namespace
}  // namespace scoreboard_test
