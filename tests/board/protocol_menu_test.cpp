// The "Протокол" button's right-click menu, and the results the confirmation
// writes beside the protocol.
#include "board/protocol_menu.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QStringList>
#include <ostream>
#include <string>

#include "protocol/protocol_file.h"
#include "tests/board/scoreboard_fixture.h"

namespace scoreboard_test {
namespace {

// Adds to the scoreboard fixture a record of the paths that were opened, a right-click on the
// button, and the names of the files a race leaves behind.
class ProtocolMenuTest : public ScoreboardTest {
  protected:
    void SetUp() override {
        ScoreboardTest::SetUp();
        // Paths are added in the order they are opened, and the tests compare that order too.
        responder.on_open = [this](const QString& path) { opened << path; };
    }

    // What a right-click on the button does, through the application as a real one goes.
    QMenu* right_click_protocol_button() {
        QPushButton* button = form->Button6;
        // The event carries the same point twice, relative to the button and on the screen.
        // sendEvent delivers it before returning, so the event can live on the stack and the menu
        // can be looked at straight away.
        QContextMenuEvent event(QContextMenuEvent::Mouse, button->rect().center(),
                                button->mapToGlobal(button->rect().center()));
        QApplication::sendEvent(button, &event);
        return form->protocol_menu->menu();
    }

    // Worked out from the form's race at each call, so it describes the race as it stands then;
    // the tests ask for it after drive_to.
    QString protocol_path() const { return protocol::protocol_file_name(form->race); }
    // Cuts off the dot and a three-letter extension, as "race.txt" would become "race"; the other
    // results add their own ending to this.
    QString stem() const { return protocol_path().chopped(4); }

    QStringList opened;
};

// One state of the race and whether the button, and with it both entries, is enabled there.
struct MenuCase {
    const char* name;
    Situation situation;
    bool enabled;
    friend void PrintTo(const MenuCase& c, std::ostream* out) { *out << c.name; }
};

class ProtocolMenuIn : public ProtocolMenuTest, public ::testing::WithParamInterface<MenuCase> {};

TEST_P(ProtocolMenuIn, EntriesAreEnabledExactlyWhenTheButtonIs) {
    drive_to(GetParam().situation);
    // Checks the table against the button first, so that the entries are afterwards compared with
    // what the button really shows.
    ASSERT_EQ(form->Button6->isEnabled(), GetParam().enabled);

    QMenu* menu = right_click_protocol_button();

    // The menu appears in all four situations, even when the button is disabled; just its entries
    // are greyed out.
    EXPECT_TRUE(menu->isVisible());
    QStringList texts;
    for (QAction* action : menu->actions()) {
        texts << action->text();
        EXPECT_EQ(action->isEnabled(), GetParam().enabled) << action->text().toStdString();
    }
    EXPECT_EQ(texts, (QStringList{"Открыть страницу результатов", "Открыть папку протоколов"}));
    // A popup stays open until it is closed, so the test closes it before it ends.
    menu->hide();
}

INSTANTIATE_TEST_SUITE_P(Situations, ProtocolMenuIn,
                         ::testing::Values(MenuCase{"idle", Situation::idle, false},
                                           MenuCase{"armed", Situation::armed, false},
                                           MenuCase{"finished", Situation::finished, false},
                                           MenuCase{"confirmed", Situation::confirmed, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProtocolMenuTest, ConfirmationWritesThePageAndTheTableBesideTheProtocol) {
    drive_to(Situation::confirmed);
    // Writing the files must not have brought up a message for the official.
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(QFileInfo(protocol_path()).isFile());
    EXPECT_GT(QFileInfo(stem() + ".html").size(), 0);
    EXPECT_GT(QFileInfo(stem() + ".csv").size(), 0);
    EXPECT_GT(QFileInfo(stem() + ".xlsx").size(), 0);
    // The race's journal stands beside them from the arming on.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files),
              (QStringList{
                  QFileInfo(stem() + ".csv").fileName(), QFileInfo(stem() + ".html").fileName(),
                  QFileInfo(stem() + ".journal").fileName(), QFileInfo(protocol_path()).fileName(),
                  QFileInfo(stem() + ".xlsx").fileName()}));
}

TEST_F(ProtocolMenuTest, EntriesOpenThePageAndTheFolderOfTheConfirmedRace) {
    drive_to(Situation::confirmed);
    QMenu* menu = right_click_protocol_button();
    // The actions are triggered directly, page before folder, which fixes the order of the two
    // paths checked below.
    form->protocol_menu->page_action()->trigger();
    form->protocol_menu->folder_action()->trigger();
    menu->hide();

    // Asserted, not expected, because the lines below index into the list.
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[0], stem() + ".html");
    EXPECT_TRUE(QFileInfo(opened[0]).isFile()) << "the page that was written";
    // Canonical paths are compared, since the same folder may be written in different ways, for
    // instance through a link.
    EXPECT_EQ(QFileInfo(opened[1]).canonicalFilePath(),
              QFileInfo(folder.path()).canonicalFilePath());
}

TEST_F(ProtocolMenuTest, ALeftClickStillOpensTheProtocol) {
    drive_to(Situation::confirmed);
    form->Button6->click();
    // The list holds exactly one path, so the click opened the protocol and nothing besides.
    EXPECT_EQ(opened, QStringList{protocol_path()});
    EXPECT_FALSE(form->protocol_menu->menu()->isVisible());
}

}  // namespace
}  // namespace scoreboard_test

namespace scoreboard_test {
namespace {

// Each way to a race's file, with no program on the desktop to open it.
enum class Opening { protocol_button, results_page, protocols_folder };

// Pairs a way of opening with the words its failure message starts with; those differ for a file
// and a folder.
struct OpeningCase {
    const char* name;
    Opening opening;
    const char* said;  // the message's start
    friend void PrintTo(const OpeningCase& c, std::ostream* out) { *out << c.name; }
};

class NothingOpens : public ProtocolMenuTest, public ::testing::WithParamInterface<OpeningCase> {
  protected:
    // The path the viewer should be asked for: the protocol itself, the page beside it, or the
    // folder that holds both.
    QString expected_path() const {
        switch (GetParam().opening) {
            case Opening::protocol_button:
                return protocol_path();
            case Opening::results_page:
                return stem() + ".html";
            case Opening::protocols_folder:
                return QFileInfo(protocol_path()).absolutePath();
        }
        return {};
    }
};

TEST_P(NothingOpens, TheOfficialIsToldTheFullPath) {
    drive_to(Situation::confirmed);
    // Starting without messages makes the count of one below belong to this opening alone.
    ASSERT_TRUE(messages.empty());
    QStringList failed;
    // Returning true reports that nothing could open the path. The list is captured by reference
    // and lives as long as the test body, in which the openings take place.
    responder.viewer_fails = [&failed](const QString& path) {
        failed << path;
        return true;
    };
    switch (GetParam().opening) {
        case Opening::protocol_button:
            form->Button6->click();
            break;
        case Opening::results_page:
            form->protocol_menu->page_action()->trigger();
            break;
        case Opening::protocols_folder:
            form->protocol_menu->folder_action()->trigger();
            break;
    }
    // The message shows the path with the platform's separators, while the viewer gets it as Qt
    // writes it; so the two checks use different forms.
    const QString path = QDir::toNativeSeparators(expected_path());
    ASSERT_EQ(failed, QStringList{expected_path()});
    // Exactly one message, which also makes the index below valid.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].startsWith(QString::fromUtf8(GetParam().said)))
        << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains(path)) << messages[0].toStdString();
    // An official has to find the file by hand from this text, so a relative path would not do.
    EXPECT_TRUE(QDir::isAbsolutePath(path)) << path.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Ways, NothingOpens,
    ::testing::Values(OpeningCase{"protocol", Opening::protocol_button, "Не удалось открыть файл "},
                      OpeningCase{"page", Opening::results_page, "Не удалось открыть файл "},
                      OpeningCase{"folder", Opening::protocols_folder,
                                  "Не удалось открыть папку "}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProtocolMenuTest, AnOpenedFileSaysNothing) {
    drive_to(Situation::confirmed);
    // Returning false lets the viewer succeed, the opposite of the tests above: three openings are
    // recorded and no message follows.
    responder.viewer_fails = [](const QString&) { return false; };
    form->Button6->click();
    form->protocol_menu->page_action()->trigger();
    form->protocol_menu->folder_action()->trigger();
    EXPECT_EQ(opened.size(), 3);
    EXPECT_TRUE(messages.empty());
}

}  // namespace
}  // namespace scoreboard_test
