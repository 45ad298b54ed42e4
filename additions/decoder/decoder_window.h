#pragma once

#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace additions {

class Decoder;

// "Декодер": where the decoder is (a serial port, or a host and port), connect and disconnect,
// the line's state, the last message's age and what was skipped; the boats' transponders, and
// the transponders no boat carries, each to be given to a boat on the spot. A boat carrying a
// race day entry shows its entry's transponder; a change there lasts for the race.
class DecoderWindow : public QWidget {
    Q_OBJECT
  public:
    DecoderWindow(Decoder& decoder, QWidget* parent);

  private:
    void show_state();
    void show_boats();
    void show_unknown();
    void connect_clicked();
    void boat_edited(int row, int column);
    void offer_boats();

    Decoder& decoder_;
    QComboBox* kind_;
    QComboBox* serial_;
    QLineEdit* host_;
    QSpinBox* port_;
    QPushButton* connect_;
    QPushButton* disconnect_;
    QLabel* state_;
    QLabel* age_;
    QLabel* skipped_;
    QLabel* counted_;
    QTableWidget* boats_;
    QTableWidget* unknown_;
    QPushButton* assign_;
    QLabel* status_;
    QTimer age_timer_;
    std::vector<uint32_t> shown_unknown_;
    bool filling_ = false;
};

// Where the window says a boat's transponder came from: "участник Анна", "на эту гонку",
// "запомнен", or nothing.
QString source_text(const Decoder& decoder, int32_t boat);

// "3 с назад" and the like, for the last message's age.
QString message_age_text(int64_t ms);

}  // namespace additions
