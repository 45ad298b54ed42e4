/*
 * Holds one fixed row for each situation of a race, saying which commands Button2 and Button3
 * carry and which buttons can be pressed, and turns a command into its caption. Button8 is the
 * exception: its text stands in the row itself.
 */
#include "board/situations.h"

namespace board {

using engine::Button2Action;
using engine::Button3Action;

// clang-format off
//                                        Button2 command                     Button3 command             Button8      2      3      4      6      8
const ButtonSituation idle_situation     {Button2Action::start_new_race,      Button3Action::do_nothing,  "",          true,  true,  true,  false, false};
// Of the buttons listed here only Button8 can be pressed. Button2 keeps its start command, and so
// its caption, while disabled.
const ButtonSituation armed_situation    {Button2Action::start_new_race,      Button3Action::do_nothing,  "СТАРТ!",    false, false, false, false, true};
const ButtonSituation running_situation  {Button2Action::stop_race,           Button3Action::do_nothing,  "",          true,  true,  false, false, false};
// The one row that gives Button3 a command; in the others its caption is empty, even where the
// button is enabled.
const ButtonSituation stopped_situation  {Button2Action::restart_race,        Button3Action::cancel_race, "",          true,  true,  false, false, false};
const ButtonSituation finished_situation {Button2Action::confirm_race_finish, Button3Action::do_nothing,  "",          true,  true,  false, false, false};
const ButtonSituation confirmed_situation{Button2Action::start_new_race,      Button3Action::do_nothing,  "",          true,  true,  true,  true,  false};
const ButtonSituation cancelled_situation{Button2Action::start_new_race,      Button3Action::do_nothing,  "",          true,  true,  true,  false, false};
// clang-format on

const char* button2_caption(Button2Action action) {
    switch (action) {
        case Button2Action::start_new_race:
            return "Старт";
        case Button2Action::stop_race:
            return "СТОП";
        case Button2Action::restart_race:
            return "Рестарт";
        case Button2Action::confirm_race_finish:
            return "Подтвердить";
    }
    // Reached only by a value no case matches; without a default the compiler can warn of an
    // action left out.
    return "";
}

const char* button3_caption(Button3Action action) {
    return action == Button3Action::cancel_race ? "Отменить" : "";
}

}  // namespace board
