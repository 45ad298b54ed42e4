#include "board/fonts.h"

#include <QFont>
#include <QStringList>

void install_font_substitutions() {
    // Liberation Sans keeps Arial's metrics. Arial Black is heavier than any
    // free family here; DejaVu Sans Bold comes closest, and the board's labels
    // give it Arial Black's line box and digit width (board_label.h).
    QFont::insertSubstitutions("Arial", QStringList{"Liberation Sans", "Arimo", "DejaVu Sans"});
    QFont::insertSubstitutions("Arial Black", QStringList{"DejaVu Sans", "Liberation Sans"});
    QFont::insertSubstitutions("MS Sans Serif", QStringList{"Liberation Sans", "DejaVu Sans"});
}
