#pragma once

#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "event/day_sheet.h"

class QComboBox;
class QLabel;
class QSpinBox;
class QTabWidget;
class QTableWidget;
class QTableWidgetItem;

namespace board {

class RaceDay;

// "Итоги дня": a tab per class of the day, the final's ranking above the groups', each heat's
// laps and seconds with the counted ones marked, penalties with their reasons; a heat's
// right-click adds "Штраф: минус круг" or takes one back and leaves its race out of the day.
class DayStandingsWindow : public QWidget {
    Q_OBJECT
  public:
    DayStandingsWindow(RaceDay& day, QWidget* parent);

    // Asks the operator for a penalty's reason; empty when they gave up. Tests answer it.
    std::function<QString()> ask_reason;
    // The competitor and the heat the reason is asked for, as the question names them.
    QString penalty_subject;

    // The heat cell's race and boat, empty when the cell is no heat's.
    static std::string journal_of(const QTableWidgetItem* item);
    static int32_t boat_of(const QTableWidgetItem* item);

    // The actions a heat cell's right-click offers, for the menu and for tests.
    void penalize(const QTableWidgetItem* item);
    void take_back_penalty(int64_t id);
    void toggle_left_out(const std::string& journal_name);

  private:
    void refill();
    void fill_ranking(QTableWidget* table, const event::Ranking& ranking);
    void show_heat_menu(QTableWidget* table, const QPoint& at);
    void show_race_menu(const QPoint& at);
    void report(const QString& refused);

    RaceDay& day_;
    QComboBox* days_ = nullptr;
    QSpinBox* best_of_ = nullptr;
    QLabel* status_ = nullptr;
    QLabel* notes_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    QTableWidget* races_ = nullptr;
    bool filling_ = false;
    // The page to open once the sheet job of that number is written.
    std::pair<uint64_t, QString> open_page_;
};

}  // namespace board
