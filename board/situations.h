#pragma once

#include "engine/race_data.h"

namespace board {

// What the command buttons read and allow in one situation of the race.
// Button7 is enabled in every situation and is not listed.
struct ButtonSituation {
    engine::Button2Action button2_action;
    engine::Button3Action button3_action;
    const char* button8_caption;  // UTF-8
    bool button2_on, button3_on, button4_on, button6_on, button8_on;
};

extern const ButtonSituation idle_situation;
extern const ButtonSituation armed_situation;
extern const ButtonSituation running_situation;
extern const ButtonSituation stopped_situation;
extern const ButtonSituation finished_situation;
extern const ButtonSituation confirmed_situation;
extern const ButtonSituation cancelled_situation;

// A command's caption is fixed by the command, so a slot and its button never disagree.
const char* button2_caption(engine::Button2Action action);
const char* button3_caption(engine::Button3Action action);

}  // namespace board
