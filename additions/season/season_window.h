#pragma once

#include <QWidget>
#include <cstdint>
#include <vector>

#include "season/season_standings.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QSpinBox;
class QTableWidget;

namespace additions {

class Season;

// "Сезон": the season's days (with their weights), N, M and the points table, the ranking of a
// class with each day's place and points (the days not counted struck through), and the names
// that probably are one person, for the official to decide on.
class SeasonWindow : public QWidget {
    Q_OBJECT
  public:
    SeasonWindow(Season& season, QWidget* parent);

  private:
    void show_result();
    void show_standings();
    void show_ranking();
    void save();
    void decide(bool same);
    void add_folder();

    Season& season_;
    QComboBox* year_;
    QTableWidget* days_;
    QSpinBox* best_of_;
    QSpinBox* min_days_;
    QLineEdit* points_;
    QComboBox* class_;
    QTableWidget* ranking_;
    QListWidget* offers_;
    QLabel* status_;
    season::SeasonSettings shown_settings_;
    std::vector<season::SeasonDay> shown_offered_;
};

// "100 90 82": the points by place, each a whole number from 0 up; empty when the text is none.
std::vector<int32_t> points_of_text(const QString& text);

}  // namespace additions
