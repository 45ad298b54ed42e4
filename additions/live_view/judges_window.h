#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QString>
#include <QVBoxLayout>
#include <QWidget>
#include <array>
#include <cstdint>
#include <map>
#include <string>

namespace board {

class Judges;
class LiveView;

// A judge's link: the live view's address ("http://…/") and the judge's secret; "" while the
// view is off.
QString judge_link(const QString& view_url, const std::string& token);

// The judges' window "Судьи": the judges with their boats, links and codes, the keyboard's
// boats, the rule, how each page stands and what the pages did. Every change is the operator's
// own click; nothing here opens a box by itself.
class JudgesWindow : public QWidget {
    Q_OBJECT
  public:
    JudgesWindow(Judges& judges, LiveView& view, QWidget* parent);

    // One judge's row.
    struct Panel {
        QGroupBox* box = nullptr;
        QLineEdit* name = nullptr;
        std::array<QCheckBox*, 13> boats{};  // 1..12
        QLineEdit* link = nullptr;
        QPushButton* copy = nullptr;
        QLabel* code = nullptr;
        QLabel* state = nullptr;
        QPushButton* revoke = nullptr;
    };
    const std::map<int32_t, Panel>& panels() const { return panels_; }

    QWidget* server_hint = nullptr;  // shown while the live view is off
    QPushButton* switch_on_button = nullptr;
    QLabel* local_note = nullptr;  // shown while the view reaches this computer alone
    std::array<QCheckBox*, 13> keyboard_boats{};
    QComboBox* rule = nullptr;
    QPushButton* add_button = nullptr;
    QPlainTextEdit* notices = nullptr;

    // The smallest side of a judge's code, in pixels: readable from a metre.
    static constexpr int code_side_px = 240;

  private:
    void sync();
    void show_server();
    void show_state(int32_t number);
    Panel make_panel(int32_t number);
    void fill(Panel& panel, int32_t number);
    void show_link(Panel& panel, int32_t number);

    Judges& judges_;
    LiveView& view_;
    QVBoxLayout* list_ = nullptr;
    std::map<int32_t, Panel> panels_;
};

}  // namespace board
