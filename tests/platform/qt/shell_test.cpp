/*
 * Checks the message boxes, questions, notices, viewer launch and executable folder that the
 * platform layer offers. A message or question blocks until its box is closed, so those tests
 * first schedule on_box, which inspects and closes the box from inside its loop, and only then
 * make the call. The Responder tests install an object whose callbacks take the place of boxes and
 * viewer, and ResponderScope takes it out again. RealOpener instead lets a process start, with
 * PATH pointing at a temporary folder that holds a small script or nothing.
 */
#include "platform/qt/shell.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <QtTest/QTest>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <vector>

namespace {

// Clears the responder whatever the test's outcome, so no later test runs without boxes.
class ResponderScope {
  public:
    // Declare the responder before the scope: locals are destroyed in reverse order, so the
    // registration is cleared while the responder still exists.
    explicit ResponderScope(platform::MessageResponder* r) { platform::set_message_responder(r); }
    ~ResponderScope() { platform::set_message_responder(nullptr); }
};

// Messages must arrive in call order with their text unchanged, and the path exactly as it was
// given.
TEST(Responder, RecordsMessagesAndOpensWithoutShowingAnything) {
    std::vector<QString> messages;
    std::vector<QString> opened;
    platform::MessageResponder responder;
    responder.on_message = [&](const QString& text) {
        // A box that was shown would be modal now.
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        messages.push_back(text);
    };
    responder.on_open = [&](const QString& path) { opened.push_back(path); };
    ResponderScope scope(&responder);

    platform::show_message(QStringLiteral("Невозможно записать протокол."));
    platform::show_message(QStringLiteral("second"));
    platform::open_with_viewer(QStringLiteral("/tmp/race.txt"));

    EXPECT_EQ(messages, (std::vector<QString>{QStringLiteral("Невозможно записать протокол."),
                                              QStringLiteral("second")}));
    EXPECT_EQ(opened, std::vector<QString>{QStringLiteral("/tmp/race.txt")});
}

TEST(Responder, AnswersQuestionsWithItsOwnAnswer) {
    // Both answers are tried, so an ask_yes_no that returned a constant would fail one round.
    for (const bool answer : {true, false}) {
        std::vector<QString> asked;
        platform::MessageResponder responder;
        responder.on_question = [&](const QString& text) {
            asked.push_back(text);
            return answer;
        };
        ResponderScope scope(&responder);
        EXPECT_EQ(platform::ask_yes_no(QStringLiteral("Overwrite?")), answer);
        EXPECT_EQ(asked, std::vector<QString>{QStringLiteral("Overwrite?")});
    }
}

// With no on_question set the answer is yes, unlike a real box closed with Escape, which counts as
// no.
TEST(Responder, WithoutAnAnswerAQuestionGoesOn) {
    platform::MessageResponder responder;
    ResponderScope scope(&responder);
    EXPECT_TRUE(platform::ask_yes_no(QStringLiteral("Overwrite?")));
}

// Runs `act` on the box that is modal once the nested loop runs.
void on_box(std::function<void(QMessageBox&)> act, bool& seen) {
    // A zero timer fires only when an event loop runs, which is the box's own once the caller
    // makes its blocking call. `act` is copied into the timer but `seen` is held by reference, so
    // it must live until the timer has fired.
    QTimer::singleShot(0, qApp, [act, &seen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // Lets the caller tell "no box came" from "wrong content": without a box `act` does not
        // run and the caller's variables keep their initial values.
        seen = box != nullptr;
        if (box != nullptr) act(*box);
    });
}

TEST(MessageBox, ShowsTheTextWithOkTitledInRussian) {
    bool seen = false;
    QString text;
    QString title;
    QMessageBox::StandardButtons buttons;
    on_box(
        [&](QMessageBox& box) {
            // Everything is copied out before the click, because the click closes the box and the
            // checks run after show_message has returned.
            text = box.text();
            title = box.windowTitle();
            buttons = box.standardButtons();
            box.button(QMessageBox::Ok)->click();
        },
        seen);
    platform::show_message(QStringLiteral("Could not write the race protocol file x . Some"));
    ASSERT_TRUE(seen);
    EXPECT_EQ(text, QStringLiteral("Could not write the race protocol file x . Some"));
    EXPECT_EQ(title, QStringLiteral("Сообщение"));
    EXPECT_EQ(buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
}

// A notice comes by itself (a save refused on another thread): it blocks no window and takes no
// keyboard, so a key on its way to the board is not dropped by a modal box opening meanwhile.
TEST(MessageBox, ANoticeBlocksNothingAndTakesNoKeyboard) {
    // Stands for the window the user is working in, shown and activated before the notice comes.
    QWidget board;
    board.show();
    board.activateWindow();
    // No on_box here: the call returns with the notice still open, and the test goes on to examine
    // it.
    platform::show_notice(QStringLiteral("Изменение не сохранено"));
    QMessageBox* notice = nullptr;
    // A notice is not modal, so activeModalWidget() cannot find it; the visible message box is
    // looked for among the top-level widgets.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(w); box != nullptr && box->isVisible()) {
            notice = box;
        }
    }
    ASSERT_NE(notice, nullptr) << "no notice shown";
    EXPECT_EQ(notice->text(), QStringLiteral("Изменение не сохранено"));
    EXPECT_EQ(notice->windowTitle(), QStringLiteral("Сообщение"));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_FALSE(notice->isModal());
    EXPECT_TRUE(notice->testAttribute(Qt::WA_ShowWithoutActivating));
    // Turns null when the box is deleted. Deletion may wait for the event loop, so the loop below
    // serves events for up to 100 rounds of 10 ms, about a second, before the check.
    QPointer<QMessageBox> gone(notice);
    notice->button(QMessageBox::Ok)->click();
    // Closed, it goes.
    for (int i = 0; i < 100 && !gone.isNull(); ++i) QTest::qWait(10);
    EXPECT_TRUE(gone.isNull());
}

// Neither kind of box is titled with the executable's name, the test's display name or nothing,
// nor with what the scoreboard's title begins with (a window found by that would be the box).
TEST(MessageBox, EveryKindIsTitledInRussian) {
    for (const bool question : {false, true}) {
        bool seen = false;
        QString title;
        on_box(
            [&](QMessageBox& box) {
                title = box.windowTitle();
                // Each kind is closed by a button it has: a message offers only Ok, a question
                // only Yes and No, and button() returns null for one that is absent.
                box.button(question ? QMessageBox::No : QMessageBox::Ok)->click();
            },
            seen);
        if (question) {
            platform::ask_yes_no(QStringLiteral("Восстановить её?"));
        } else {
            platform::show_message(QStringLiteral("Звук недоступен."));
        }
        ASSERT_TRUE(seen);
        EXPECT_EQ(title, question ? QStringLiteral("Вопрос") : QStringLiteral("Сообщение"));
        // The literals above pin the wording; this pins the title functions to the same wording,
        // so the two cannot drift apart.
        EXPECT_EQ(title, question ? platform::question_title() : platform::message_title());
        EXPECT_FALSE(title.trimmed().isEmpty());
        EXPECT_FALSE(title.contains(QStringLiteral("ecoboard"), Qt::CaseInsensitive));
        EXPECT_NE(title, QGuiApplication::applicationDisplayName());
        EXPECT_FALSE(title.contains(QStringLiteral("Табло")));
        // Cyrillic letters, not a Latin name.
        EXPECT_TRUE(std::any_of(title.begin(), title.end(), [](QChar c) {
            return c.script() == QChar::Script_Cyrillic;
        })) << title.toStdString();
    }
}

// A text that quotes a journal or a file name is shown as it is, never as markup: a crafted
// class text cannot draw large red letters or load an image.
TEST(MessageBox, ShowsMarkupAsPlainText) {
    const QString markup =
        QStringLiteral("<h1><font color=red>Эко</font></h1><img src=\"file:///x.png\">");
    for (const bool question : {false, true}) {
        bool seen = false;
        // Starts as AutoText, under which Qt would detect the tags and render them, so a box that
        // never sets its format fails the check.
        Qt::TextFormat format = Qt::AutoText;
        on_box(
            [&](QMessageBox& box) {
                format = box.textFormat();
                box.button(question ? QMessageBox::No : QMessageBox::Ok)->click();
            },
            seen);
        if (question) {
            platform::ask_yes_no(markup);
        } else {
            platform::show_message(markup);
        }
        ASSERT_TRUE(seen);
        EXPECT_EQ(format, Qt::PlainText) << (question ? "question" : "message");
    }
}

// One way of closing the question, and what ask_yes_no must return for it.
struct AnswerCase {
    const char* name;
    std::function<void(QMessageBox&)> answer;
    bool result;
};

void PrintTo(const AnswerCase& c, std::ostream* os) {
    *os << c.name;
}

class Question : public ::testing::TestWithParam<AnswerCase> {};

// The buttons and their texts are read first, since the case's answer closes the box.
TEST_P(Question, OffersYesAndNoAndOnlyNoHoldsBack) {
    bool seen = false;
    QMessageBox::StandardButtons buttons;
    QString yes_text;
    QString no_text;
    on_box(
        [&](QMessageBox& box) {
            buttons = box.standardButtons();
            yes_text = box.button(QMessageBox::Yes)->text();
            no_text = box.button(QMessageBox::No)->text();
            GetParam().answer(box);
        },
        seen);
    const bool result = platform::ask_yes_no(QStringLiteral("File x already exists. Overwrite?"));
    ASSERT_TRUE(seen);
    EXPECT_EQ(buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(yes_text, QStringLiteral("Да"));
    EXPECT_EQ(no_text, QStringLiteral("Нет"));
    EXPECT_EQ(result, GetParam().result);
}

// Yes and No are clicked, while Escape and Enter go as keys to the box's window. That also pins
// the box's key handling: Escape counts as No, and Enter takes Yes.
INSTANTIATE_TEST_SUITE_P(
    Answers, Question,
    ::testing::Values(
        AnswerCase{"Yes", [](QMessageBox& b) { b.button(QMessageBox::Yes)->click(); }, true},
        AnswerCase{"No", [](QMessageBox& b) { b.button(QMessageBox::No)->click(); }, false},
        AnswerCase{"Escape",
                   [](QMessageBox& b) { QTest::keyClick(b.windowHandle(), Qt::Key_Escape); },
                   false},
        AnswerCase{"Enter",
                   [](QMessageBox& b) { QTest::keyClick(b.windowHandle(), Qt::Key_Return); },
                   true}),
    [](const auto& info) { return std::string(info.param.name); });

// The count is checked straight after the call, with no event loop run in between, so under a
// responder the failure must be reported before open_with_viewer returns.
TEST(Responder, TellsOfAFailedOpenOnlyWhenItsViewerFails) {
    for (const bool fails : {false, true}) {
        platform::MessageResponder responder;
        responder.viewer_fails = [&](const QString&) { return fails; };
        ResponderScope scope(&responder);
        int failures = 0;
        platform::open_with_viewer(QStringLiteral("/tmp/race.txt"), [&] { ++failures; });
        EXPECT_EQ(failures, fails ? 1 : 0) << fails;
    }
}

#ifndef _WIN32
// The real opener, found on a PATH of the test's own: none there, or a stand-in that notes its
// argument and exits with the given status.
struct OpenerCase {
    const char* name;
    // Text rather than a number, as it is pasted into the script's exit line.
    const char* exit_status;  // null: no opener on the PATH
    bool fails;
};

// Each case gets its own fixture object and so a new temporary folder: no script or note from an
// earlier case can be taken for this one's.
class RealOpener : public ::testing::TestWithParam<OpenerCase> {
  protected:
    void SetUp() override {
        ASSERT_TRUE(bin.isValid());
        saved_path = qgetenv("PATH");
        // PATH is replaced, not extended, so an xdg-open installed on the machine cannot be found
        // and started.
        qputenv("PATH", bin.path().toLocal8Bit());
    }
    // The environment belongs to the whole process, so later tests need the old PATH back.
    void TearDown() override { qputenv("PATH", saved_path); }

    // Writes a shell script named xdg-open that stores its first argument and exits with `status`;
    // "3" makes the last line "exit 3". The interpreter is given by absolute path since PATH holds
    // only this folder. The quotes around $1 keep a path with spaces whole, and printf '%s' adds
    // no newline, so the note equals the path byte for byte.
    void make_opener(const char* status) {
        QFile script(bin.filePath("xdg-open"));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > '%1'\nexit %2\n")
                         .arg(noted(), QString::fromUtf8(status))
                         .toUtf8());
        script.close();
        // Without the execute permission the script could not be started as a program.
        ASSERT_TRUE(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    QString noted() const { return bin.filePath("opened"); }

    QTemporaryDir bin;
    QByteArray saved_path;
};

TEST_P(RealOpener, ReportsAFailureOnlyWhenTheOpenerCannotOpen) {
    // A null status leaves the folder empty, which is the case of no opener at all.
    if (GetParam().exit_status != nullptr) make_opener(GetParam().exit_status);
    // The spaces matter: a path split into several arguments would leave only its first part in
    // the note.
    const QString path = QStringLiteral("/tmp/Eco-hydro Race1 Final 01-06-2024 10-00.html");
    bool failed = false;
    platform::open_with_viewer(path, [&] { failed = true; });

    // Waits for what the case expects: the failure, or the opener having been given the path
    // (and then a little longer, for a failure that should not come).
    const auto opened_it = [&] {
        // Compares the content, not just the file's existence: the shell creates the file before
        // printf has filled it.
        QFile opened(noted());
        return opened.open(QIODevice::ReadOnly) && opened.readAll() == path.toUtf8();
    };
    QElapsedTimer waited;
    waited.start();
    // A failing case waits for the callback, the others for the note. qWait() keeps serving events
    // meanwhile, so a failure reported through the event loop can arrive, and the 10 second bound
    // turns a missing result into a failed check instead of a hang.
    while (!(GetParam().fails ? failed : opened_it()) && waited.elapsed() < 10'000) {
        QTest::qWait(10);
    }
    if (!GetParam().fails) QTest::qWait(200);
    EXPECT_EQ(failed, GetParam().fails);
    // Also holds for the opener that exits with "3": it writes its note before exiting, so the
    // failure and the right path are both expected.
    if (GetParam().exit_status != nullptr) {
        EXPECT_TRUE(opened_it()) << "given another path";
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, RealOpener,
                         ::testing::Values(OpenerCase{"no_opener", nullptr, true},
                                           OpenerCase{"opened", "0", false},
                                           OpenerCase{"no_program_for_it", "3", true}),
                         [](const auto& info) { return std::string(info.param.name); });
#endif

TEST(ExecutableFolder, IsTheFolderOfTheRunningProgramWithoutSeparator) {
    // The link /proc/self/exe names the running binary on Linux. Both sides are made canonical, so
    // symbolic links in either path do not upset the comparison.
    const auto exe = std::filesystem::canonical("/proc/self/exe");
    const QString folder = platform::executable_folder();
    // Checked on the raw string, before canonical() has a chance to normalize the path.
    EXPECT_FALSE(folder.endsWith('/'));
    EXPECT_EQ(std::filesystem::canonical(folder.toStdString()), exe.parent_path());
}

}  // namespace
