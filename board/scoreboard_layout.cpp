/*
 * Holds the scoreboard's fixed geometry, styles and texts as constant tables. Entry 0 of the panel
 * table is empty, so panel k is found at index k. Panels 1 to 12 form a grid of four columns 144
 * apart and three rows about 64 apart, while 13 to 15 are packed 104 apart and overlap the area of
 * the common labels. Some labels sit a few units off the grid, so positions must be read from the
 * table, not computed from the index.
 */
#include "board/scoreboard_layout.h"

namespace board {

// Label65 and Label32 below repeat the values of number_style on their own, so changing it here
// leaves them as they are.
const LabelStyle number_style{"Arial", 16, true, false, yellow, true};
const LabelStyle lap_counter_style{"Arial Black", 44, true, false, lime, false};
const LabelStyle upper_time_style{"MS Sans Serif", 13, true, true, yellow, true};
const LabelStyle lower_time_style{"MS Sans Serif", 13, true, true, lime, true};
const LabelStyle place_style{"Arial", 27, true, false, sky_blue, false};

// clang-format off
const std::array<RacerPanelLayout, engine::racer_slots + 1> racer_panels{{
    {},
    {{"Label2", 48, 4},    {"LCDLabel1", 8, 16},    {"Label35", 97, 35},  {"Label36", 97, 51},  {"LCDLabel48", 104, 8}},
    {{"Label4", 192, 4},   {"LCDLabel3", 152, 16},  {"Label41", 241, 35}, {"Label42", 241, 51}, {"LCDLabel49", 248, 8}},
    {{"Label6", 336, 4},   {"LCDLabel5", 296, 16},  {"Label47", 385, 35}, {"Label48", 385, 51}, {"LCDLabel50", 392, 8}},
    {{"Label8", 480, 4},   {"LCDLabel7", 440, 16},  {"Label53", 529, 35}, {"Label54", 529, 51}, {"LCDLabel51", 536, 8}},
    {{"Label10", 48, 68},  {"LCDLabel9", 8, 80},    {"Label59", 97, 99},  {"Label60", 97, 115}, {"LCDLabel52", 104, 72}},
    {{"Label12", 192, 70}, {"LCDLabel11", 152, 80}, {"Label37", 241, 99}, {"Label38", 241, 115}, {"LCDLabel53", 248, 72}},
    {{"Label14", 336, 70}, {"LCDLabel13", 296, 80}, {"Label43", 385, 99}, {"Label44", 385, 115}, {"LCDLabel54", 392, 72}},
    {{"Label16", 480, 70}, {"LCDLabel15", 440, 80}, {"Label49", 529, 99}, {"Label50", 529, 115}, {"LCDLabel55", 536, 72}},
    {{"Label18", 48, 134}, {"LCDLabel17", 8, 146},  {"Label55", 97, 163}, {"Label56", 97, 179}, {"LCDLabel56", 104, 136}},
    {{"Label20", 188, 134}, {"LCDLabel19", 152, 144}, {"Label61", 241, 163}, {"Label62", 241, 179}, {"LCDLabel57", 248, 136}},
    {{"Label22", 332, 132}, {"LCDLabel21", 296, 144}, {"Label39", 385, 163}, {"Label40", 385, 179}, {"LCDLabel58", 392, 136}},
    {{"Label24", 476, 132}, {"LCDLabel23", 440, 144}, {"Label45", 529, 163}, {"Label46", 529, 179}, {"LCDLabel59", 536, 136}},
    {{"Label26", 44, 204},  {"LCDLabel25", 24, 216},  {"Label51", 81, 235},  {"Label52", 81, 251},  {"LCDLabel60", 88, 208}},
    {{"Label28", 148, 204}, {"LCDLabel27", 128, 216}, {"Label57", 185, 235}, {"Label58", 185, 251}, {"LCDLabel61", 192, 208}},
    {{"Label30", 252, 204}, {"LCDLabel29", 232, 216}, {"Label63", 289, 235}, {"Label64", 289, 251}, {"LCDLabel62", 296, 208}},
}};

// The two "00" labels at 168 and 256 stand either side of the colon. Label3 lies over the same
// area and is the one entry whose last flag is false.
const std::array<CommonLabelLayout, 7> common_labels{{
    {{"Label65", 32, 226},  {"Arial", 16, true, false, yellow, true},        "Быстрейший ", true},
    {{"LCDLabel2", 54, 242}, {"Arial", 53, true, false, yellow, false},      "00", true},
    {{"Label32", 220, 226}, {"Arial", 16, true, false, yellow, true},        "Время ", true},
    {{"LCDLabel31", 168, 238}, {"Arial Black", 53, true, false, white, false}, "00", true},
    {{"Label1", 243, 253},  {"Arial Black", 32, true, false, white, true},   ":", true},
    {{"LCDLabel32", 256, 238}, {"Arial Black", 53, true, false, white, false}, "00", true},
    {{"Label3", 166, 250},  {"Arial", 48, true, false, white, true},         "ФИНИШ", false},
}};

// The numbers after the name start with left, top, width and height. Neighbours in a row are one
// unit apart and the rows end together at 569 (494 + 75, 512 + 57, 416 + 153), so widening one
// button means adjusting the others.
const std::array<ButtonLayout, 6> buttons{{
    {"Button2", 416, 224, 77, 25, 9, false, ""},
    {"Button3", 494, 224, 75, 25, 9, false, ""},
    {"Button4", 512, 280, 57, 27, 13, true, ""},
    {"Button6", 450, 280, 61, 27, 9, false, ""},
    {"Button7", 416, 280, 33, 27, 9, false, "?"},
    {"Button8", 416, 252, 153, 25, 9, false, ""},
}};
// clang-format on

}  // namespace board
