/*
 * Checks that the installed Qt translations reach the texts of real widgets: the buttons of a
 * message box and the labels of Qt's own file dialog. The suite installs them once, through the
 * application object that must already exist, and the dialogs are built but not shown.
 */
#include "platform/qt/translations.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace {

// Drops the mnemonic marks, so "&Да" compares equal to "Да". The text comes by value because
// remove changes it in place.
QString plain(QString text) {
    return text.remove(QLatin1Char('&'));
}

// Installed once for the whole binary, as the program does before its first window.
class QtTranslations : public testing::Test {
  protected:
    // Runs before the first test of the suite; the kept result lets each test stop early.
    static void SetUpTestSuite() { installed = platform::install_qt_translations(*qApp); }
    static inline bool installed = false;
};

TEST_F(QtTranslations, AreFoundWhereQtKeepsThem) {
    ASSERT_TRUE(installed);
}

TEST_F(QtTranslations, NameTheStandardButtonsInRussian) {
    ASSERT_TRUE(installed);
    QMessageBox box(QMessageBox::Question, QStringLiteral("Вопрос"), QStringLiteral("Да?"),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Ok | QMessageBox::Cancel);
    EXPECT_EQ(plain(box.button(QMessageBox::Yes)->text()), QStringLiteral("Да"));
    EXPECT_EQ(plain(box.button(QMessageBox::No)->text()), QStringLiteral("Нет"));
    EXPECT_EQ(plain(box.button(QMessageBox::Ok)->text()), QStringLiteral("OK"));
    EXPECT_EQ(plain(box.button(QMessageBox::Cancel)->text()), QStringLiteral("Отмена"));
}

TEST_F(QtTranslations, GiveTheFileDialogRussianTexts) {
    ASSERT_TRUE(installed);
    QFileDialog dialog(nullptr, QStringLiteral("Импорт участников"));
    // A native dialog would have no Qt labels or button box to search.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    QStringList labels;
    for (const QLabel* label : dialog.findChildren<QLabel*>()) labels << plain(label->text());
    EXPECT_TRUE(labels.contains(QStringLiteral("Перейти к:"))) << labels.join('|').toStdString();
    EXPECT_FALSE(labels.contains(QStringLiteral("Look in:"))) << labels.join('|').toStdString();
    QStringList buttons;
    for (const QAbstractButton* b : dialog.findChild<QDialogButtonBox*>()->buttons())
        buttons << plain(b->text());
    EXPECT_TRUE(buttons.contains(QStringLiteral("Отмена"))) << buttons.join('|').toStdString();
}

}  // namespace
