#pragma once

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cstdint>
#include <functional>
#include <string_view>

#include "engine/race_params.h"

// The race parameters dialog: created hidden once, only hidden when closed,
// so each showing opens with the previous selections and text.
class TForm6 : public QDialog {
    Q_OBJECT
  public:
    explicit TForm6(QWidget* parent = nullptr);

    bool params_accepted = false;
    // The selected indexes and the shortest-lap text; valid whenever the
    // start button could be pressed.
    engine::ParamSelection selection() const;

    // The highest boat number the race day's entries give a class's group (tokens of the
    // tables), 0 where they give none.
    using EnteredBoats =
        std::function<int32_t(std::string_view class_token, std::string_view group_token)>;
    // With a source, picking a class or a group with entries sets the count list to their
    // highest number; the operator may change it afterwards. Without one nothing is preset.
    void set_entered_boats(EnteredBoats source);

    QLabel* Select;
    QComboBox* ComboBox1;  // group
    QLabel* Label2;
    QComboBox* ComboBox3;  // count
    QLabel* Label3;
    QComboBox* ComboBox4;  // heat
    QLabel* Label1;
    QComboBox* ComboBox2;  // class
    QLabel* Label4;
    QLineEdit* Edit1;      // shortest lap
    QPushButton* Button1;  // start
    QPushButton* Button2;  // cancel

    void CheckSelection();
    // The operator picked an item from a list or typed into its field.
    void ComboBox1Change();
    void ComboBox2Change();
    void ComboBox3Change();
    void ComboBox4Change();
    void Button1Click();
    void Button2Click();

  protected:
    void FormCreate();
    bool follow_entries();   // true when it set the count
    void reject() override;  // any close but the two buttons counts as a cancel
    void keyPressEvent(QKeyEvent* event) override;  // Escape and Enter do nothing
    void showEvent(QShowEvent* event) override;     // centred at every showing

  private:
    EnteredBoats entered_boats_;
    // The operator chose the count since the class or the group was last picked: a showing then
    // leaves it, even where the entries say otherwise.
    bool count_by_hand_ = false;
};
