#pragma once

#include <QRgb>
#include <array>

#include "engine/race_data.h"

namespace board {

// How one kind of label looks; every label of that kind shares it.
struct LabelStyle {
    const char* family;
    int pixel_size;
    bool bold;
    bool italic;
    QRgb colour;
    bool opaque;  // paints the board's black behind its text
};

struct LabelPlace {
    const char* name;
    int left;
    int top;
};

// The five labels of one racer number. The control names do not follow the
// racer numbers, so this table is the only way from a racer to its panel.
struct RacerPanelLayout {
    LabelPlace number;
    LabelPlace lap_counter;
    LabelPlace upper_time;  // best lap
    LabelPlace lower_time;  // last lap
    LabelPlace place;
};

// Indexed by racer number; entry 0 is unused.
extern const std::array<RacerPanelLayout, engine::racer_slots + 1> racer_panels;
constexpr int first_hidden_panel = 13;
// The hidden panels' lap counters were laid out narrower than their "000".
// They are never shown, but the proportional scaling saves their box.
constexpr int hidden_lap_counter_width = 60;

extern const LabelStyle number_style;
extern const LabelStyle lap_counter_style;
extern const LabelStyle upper_time_style;
extern const LabelStyle lower_time_style;
extern const LabelStyle place_style;

// The labels of the common area, in stacking order (the finish label last, above the clock).
struct CommonLabelLayout {
    LabelPlace at;
    LabelStyle style;
    const char* text;  // UTF-8, the text at creation
    bool visible;
};
extern const std::array<CommonLabelLayout, 7> common_labels;

struct ButtonLayout {
    const char* name;
    int left, top, width, height;
    int pixel_size;
    bool bold;
    const char* text;  // UTF-8; most captions are set by the creation steps instead
};
// In focus order.
extern const std::array<ButtonLayout, 6> buttons;

constexpr int client_width = 579;
constexpr int client_height = 315;
// The smallest outer size is 533 x 349; the frame takes 8 x 34 of that.
constexpr int min_client_width = 525;
constexpr int min_client_height = 315;

constexpr QRgb black = qRgb(0, 0, 0);
constexpr QRgb red = qRgb(255, 0, 0);
constexpr QRgb yellow = qRgb(255, 255, 0);
constexpr QRgb lime = qRgb(0, 255, 0);
constexpr QRgb white = qRgb(255, 255, 255);
constexpr QRgb sky_blue = qRgb(166, 202, 240);

}  // namespace board
