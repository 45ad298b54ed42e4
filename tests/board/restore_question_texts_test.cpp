// The restore question quotes the journal's own texts: a class, heat or group that looks like a
// format marker is quoted as it is, and the numbers around it stay the question's own.
#include <gtest/gtest.h>

#include <QString>

#include "../support/nasty_names.h"
#include "board/race_journal.h"
#include "journal/journal_restore.h"

namespace {

TEST(RestoreQuestion, QuotesTheJournalsTextsAsTheyAre) {
    for (const char* nasty : test_support::nasty_names) {
        const std::string text = nasty;
        journal::FoundJournal found;
        journal::RaceImage& image = found.replay.image;
        image.phase = journal::Phase::armed;
        image.settings.class_text = text;
        image.settings.heat_text = text + " заезд";
        image.settings.group_text = text + " группа";
        image.settings.event_datetime = {2007, 7, 5, 14, 30, 0};
        const QString name = QString::fromUtf8(nasty);
        const QString question = restore_question(found, {}, 2, 3);
        EXPECT_EQ(question, QStringLiteral("Найдена незавершённая гонка: ") + name + ", " + name +
                                QStringLiteral(" заезд, ") + name +
                                QStringLiteral(" группа, от 05.07.2007 14:30.\nНезавершённых "
                                               "гонок в папке: 3. Это 2-я из них, начиная с "
                                               "самой поздней.\nВосстановить её?"))
            << question.toStdString();
    }
}

}  // namespace
