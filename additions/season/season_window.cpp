/*
 * Builds a window over one Season object: controls for the year, the scoring settings and the
 * days, and read-only tables for what has been computed. Data flows one way on display: each
 * change signal of the season runs show_result, which refills the controls when needed and goes on
 * to show_standings and then show_ranking. Edits flow back only through save, decide, add_folder
 * and the year box, which call the season and report a refusal in a message box. Raw values such
 * as dates, folders, class tokens and names travel in the items' user data, so the displayed text
 * is never parsed back, except for the points line.
 */
#include "additions/season/season_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "additions/season/season_addition.h"
#include "event/entries.h"
#include "season/season_sheet.h"

namespace additions {
namespace {

// The length is passed explicitly, so the conversion does not depend on a terminating zero.
QString text(const std::string& utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// Column numbers of the days table. They follow the order of its header labels, and both
// show_result and save address the cells by them.
enum DayColumn { day_column, folder_column, weight_column };

}  // namespace

// Splits on any run of spaces, commas or semicolons, so "100, 90;82" gives 100, 90 and 82. One bad
// part rejects the whole text rather than being skipped, because dropping it would move the later
// points up a place: "100 x 82" gives an empty list, not 100 and 82. Values from 0 to 100000 are
// accepted.
std::vector<int32_t> points_of_text(const QString& text) {
    std::vector<int32_t> out;
    for (const QString& part :
         text.split(QRegularExpression(QStringLiteral("[\\s,;]+")), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int value = part.toInt(&ok);
        if (!ok || value < 0 || value > 100000) return {};
        out.push_back(value);
    }
    return out;
}

SeasonWindow::SeasonWindow(Season& season, QWidget* parent)
    : QWidget(parent, Qt::Window), season_(season) {
    setObjectName(QStringLiteral("SeasonWindow"));
    setWindowTitle(QStringLiteral("Сезон"));
    auto* layout = new QVBoxLayout(this);

    auto* settings = new QFormLayout;
    year_ = new QComboBox(this);
    year_->setObjectName(QStringLiteral("year"));
    settings->addRow(QStringLiteral("Год:"), year_);
    best_of_ = new QSpinBox(this);
    best_of_->setObjectName(QStringLiteral("best_of"));
    best_of_->setRange(0, 99);
    // A spin box shows this text in place of its minimum, so a stored 0 reads as "все".
    best_of_->setSpecialValueText(QStringLiteral("все"));
    settings->addRow(QStringLiteral("В зачёт лучших дней:"), best_of_);
    min_days_ = new QSpinBox(this);
    min_days_->setObjectName(QStringLiteral("min_days"));
    min_days_->setRange(0, 99);
    settings->addRow(QStringLiteral("В зачёте не менее дней:"), min_days_);
    points_ = new QLineEdit(this);
    points_->setObjectName(QStringLiteral("points"));
    settings->addRow(QStringLiteral("Очки за места 1, 2, 3…:"), points_);
    layout->addLayout(settings);

    days_ = new QTableWidget(0, 3, this);
    days_->setObjectName(QStringLiteral("days"));
    days_->setHorizontalHeaderLabels(
        {QStringLiteral("День"), QStringLiteral("Папка"), QStringLiteral("Коэффициент")});
    days_->horizontalHeader()->setStretchLastSection(true);
    days_->verticalHeader()->hide();
    layout->addWidget(days_);
    auto* buttons = new QHBoxLayout;
    auto* add = new QPushButton(QStringLiteral("Добавить папку…"), this);
    auto* save = new QPushButton(QStringLiteral("Сохранить"), this);
    save->setObjectName(QStringLiteral("save"));
    buttons->addWidget(add);
    buttons->addStretch();
    buttons->addWidget(save);
    layout->addLayout(buttons);

    class_ = new QComboBox(this);
    class_->setObjectName(QStringLiteral("class"));
    layout->addWidget(class_);
    // Rows and columns are not fixed here, since show_ranking sets them for the chosen class.
    ranking_ = new QTableWidget(this);
    ranking_->setObjectName(QStringLiteral("ranking"));
    ranking_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ranking_->verticalHeader()->hide();
    // The stretch of 1 gives the ranking the extra height when the window grows.
    layout->addWidget(ranking_, 1);

    layout->addWidget(new QLabel(QStringLiteral("Возможно, один и тот же участник:"), this));
    offers_ = new QListWidget(this);
    offers_->setObjectName(QStringLiteral("offers"));
    offers_->setMaximumHeight(90);
    layout->addWidget(offers_);
    auto* decide_row = new QHBoxLayout;
    auto* same = new QPushButton(QStringLiteral("Один участник"), this);
    auto* different = new QPushButton(QStringLiteral("Разные участники"), this);
    decide_row->addWidget(same);
    decide_row->addWidget(different);
    decide_row->addStretch();
    layout->addLayout(decide_row);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("status"));
    status_->setWordWrap(true);
    layout->addWidget(status_);

    connect(add, &QPushButton::clicked, this, &SeasonWindow::add_folder);
    connect(save, &QPushButton::clicked, this, &SeasonWindow::save);
    connect(same, &QPushButton::clicked, this, [this] { decide(true); });
    connect(different, &QPushButton::clicked, this, [this] { decide(false); });
    // Choosing a class only redraws the ranking from the result already held; nothing is
    // recomputed.
    connect(class_, &QComboBox::currentIndexChanged, this, &SeasonWindow::show_ranking);
    // The activated signal comes only from the user's choice, so refilling the box in show_result
    // does not set the year again.
    connect(year_, &QComboBox::activated, this,
            [this] { season_.set_year(year_->currentData().toInt()); });
    connect(&season_, &Season::changed, this, &SeasonWindow::show_result);
    resize(900, 640);
    // The first fill is made directly, for a result that arrived before this window was connected.
    show_result();
}

// Runs on each change of the season, including those that bring no new settings. The year list and
// the status are refreshed every time; the editable controls are refilled only when the settings
// or the offered days differ from those last shown.
void SeasonWindow::show_result() {
    const season::SeasonJobResult& r = season_.result();
    const season::SeasonSettings& s = r.settings;
    {
        const QSignalBlocker block(year_);
        year_->clear();
        for (int32_t y : season_.years()) year_->addItem(QString::number(y), y);
        // A year missing from the list gives -1 from findData, which leaves no year selected.
        year_->setCurrentIndex(year_->findData(season_.year()));
    }
    const bool current = s.year == season_.year();
    status_->setText(season_.busy() ? QStringLiteral("Считается…") : QString());
    // The result can still belong to another year, as when the year was just switched and the
    // worker has not finished. Its settings and standings are then not drawn under the new year.
    if (!current) return;
    // The controls are set again only when the season itself changed, so that a race confirmed
    // meanwhile does not undo what the official is typing.
    if (s == shown_settings_ && r.offered == shown_offered_) {
        show_standings();
        return;
    }
    // These copies record what the controls were last filled from, not what the official has typed
    // since, and the next call compares against them.
    shown_settings_ = s;
    shown_offered_ = r.offered;
    best_of_->setValue(s.best_of);
    min_days_->setValue(s.min_days);
    QStringList points;
    for (int32_t p : s.points) points << QString::number(p);
    points_->setText(points.join(' '));

    // Every day offered, those of the season checked, with their weights.
    std::vector<season::SeasonDay> rows = r.offered;
    // Days of the season that are not among those offered get a row too. Since save rebuilds the
    // list of days from the rows, a day without a row would drop out of the season at the next
    // save.
    for (const season::SeasonDay& d : s.days) {
        const bool listed = std::any_of(rows.begin(), rows.end(), [&d](const season::SeasonDay& o) {
            // A day is identified by its date and folder together, so the same date in two folders
            // makes two rows. The weight is left out of the comparison.
            return o.day == d.day && o.folder == d.folder;
        });
        if (!listed) rows.push_back(d);
    }
    // Being stable, the sort keeps rows of the same date in their earlier order, offered days
    // before the added ones.
    std::stable_sort(
        rows.begin(), rows.end(),
        [](const season::SeasonDay& a, const season::SeasonDay& b) { return a.day < b.day; });
    days_->setRowCount(static_cast<int>(rows.size()));
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        const season::SeasonDay& d = rows[static_cast<std::size_t>(i)];
        const auto in_season = std::find_if(
            s.days.begin(), s.days.end(),
            [&d](const season::SeasonDay& o) { return o.day == d.day && o.folder == d.folder; });
        auto* day = new QTableWidgetItem(text(event::day_text(d.day)));
        // Without the editable flag the date can be ticked but not overtyped.
        day->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        day->setCheckState(in_season != s.days.end() ? Qt::Checked : Qt::Unchecked);
        // The date is kept as year, month and day in this order, which save reads back by
        // position.
        day->setData(Qt::UserRole,
                     QVariant::fromValue(QList<int>{d.day.year, d.day.month, d.day.day}));
        days_->setItem(i, day_column, day);
        // An empty folder stands for the protocols folder and is shown in words, while the user
        // data keeps the raw value for save.
        auto* where = new QTableWidgetItem(d.folder.empty() ? QStringLiteral("папка протоколов")
                                                            : text(d.folder));
        where->setData(Qt::UserRole, text(d.folder));
        where->setFlags(Qt::ItemIsEnabled);
        days_->setItem(i, folder_column, where);
        // The weight is a cell widget rather than an item, so save has to fetch it with
        // cellWidget. Days outside the season start at 1.
        auto* weight = new QSpinBox(days_);
        weight->setRange(1, 10);
        weight->setValue(in_season != s.days.end() ? in_season->weight : 1);
        days_->setCellWidget(i, weight_column, weight);
    }
    show_standings();
}

// Rebuilds the class list, the ranking, the offers and the status from the result, leaving the
// settings controls untouched.
void SeasonWindow::show_standings() {
    const season::SeasonJobResult& r = season_.result();
    // The chosen class is remembered by its token, not by its index, because a new result may add,
    // remove or reorder classes.
    const QString shown = class_->currentData().toString();
    {
        // Clearing and refilling would otherwise emit index changes and redraw the ranking from a
        // half-filled list; show_ranking is called once afterwards instead.
        const QSignalBlocker block(class_);
        class_->clear();
        for (const season::ClassStandings& c : r.standings.classes) {
            class_->addItem(text(event::class_text_of(c.class_token)), text(c.class_token));
        }
        const int again = class_->findData(shown);
        // When the earlier class is gone the first one is chosen.
        class_->setCurrentIndex(again >= 0 ? again : 0);
    }
    show_ranking();
    offers_->clear();
    for (const auto& [a, b] : r.standings.offers) {
        auto* item = new QListWidgetItem(
            text(a.name + " (" + a.club + ") — " + b.name + " (" + b.club + ")"));
        // Name and club of both persons in the order that decide reads them; the visible line is
        // not taken apart again.
        item->setData(Qt::UserRole,
                      QStringList{text(a.name), text(a.club), text(b.name), text(b.club)});
        offers_->addItem(item);
    }
    QStringList notes;
    if (season_.busy()) notes << QStringLiteral("Считается…");
    for (const std::string& n : r.notes) notes << text(n);
    status_->setText(notes.join('\n'));
}

// Draws the class whose token is selected. With no matching class the table is left without rows.
void SeasonWindow::show_ranking() {
    const season::SeasonJobResult& r = season_.result();
    const QString token = class_->currentData().toString();
    ranking_->clear();
    ranking_->setRowCount(0);
    for (const season::ClassStandings& c : r.standings.classes) {
        if (text(c.class_token) != token) continue;
        // The header comes from season_columns, so the cells below must be filled in the same
        // order: place, name, club, two columns for each day, then the total.
        const std::vector<std::string> columns = season::season_columns(r.settings, c);
        ranking_->setColumnCount(static_cast<int>(columns.size()));
        QStringList header;
        for (const std::string& name : columns) header << text(name);
        ranking_->setHorizontalHeaderLabels(header);
        ranking_->setRowCount(static_cast<int>(c.rows.size()));
        for (int row = 0; row < static_cast<int>(c.rows.size()); ++row) {
            const season::SeasonRow& sr = c.rows[static_cast<std::size_t>(row)];
            // The row holds an index into the competitors of its own class, so it must not be used
            // with another class.
            const season::Person& who = c.competitors[sr.competitor];
            int col = 0;
            // A place of 0 or less is shown as an empty cell.
            ranking_->setItem(
                row, col++,
                new QTableWidgetItem(sr.place > 0 ? QString::number(sr.place) : QString()));
            ranking_->setItem(row, col++, new QTableWidgetItem(text(who.name)));
            ranking_->setItem(row, col++, new QTableWidgetItem(text(who.club)));
            // Each day takes two columns, place and points, whether or not the competitor has a
            // score for it. With two days they are columns 3 and 4, then 5 and 6, and the total
            // falls in column 7. The step of 2 stays outside the inner loop so that a missed day
            // leaves blank cells instead of shifting the rest.
            for (std::size_t d : c.days) {
                for (const season::DayScore& score : sr.days) {
                    if (static_cast<std::size_t>(score.day) != d) continue;
                    ranking_->setItem(row, col, new QTableWidgetItem(QString::number(score.place)));
                    auto* points = new QTableWidgetItem(QString::number(score.points));
                    QFont font = points->font();
                    font.setBold(score.counted);
                    font.setStrikeOut(!score.counted);
                    points->setFont(font);
                    ranking_->setItem(row, col + 1, points);
                }
                col += 2;
            }
            auto* total = new QTableWidgetItem(QString::number(sr.points));
            QFont bold = total->font();
            bold.setBold(true);
            total->setFont(bold);
            ranking_->setItem(row, col, total);
        }
        ranking_->resizeColumnsToContents();
    }
}

// Builds complete settings from the controls and hands them to the season. Nothing is passed on if
// the points line does not parse.
void SeasonWindow::save() {
    season::SeasonSettings s;
    s.year = season_.year();
    s.best_of = best_of_->value();
    s.min_days = min_days_->value();
    s.points = points_of_text(points_->text());
    if (s.points.empty()) {
        QMessageBox::warning(
            this, windowTitle(),
            QStringLiteral("Очки за места: целые числа через пробел, например «100 90 82»."));
        return;
    }
    for (int i = 0; i < days_->rowCount(); ++i) {
        const QTableWidgetItem* day = days_->item(i, day_column);
        // Only ticked rows become days of the season; a weight set on an unticked row is not kept.
        if (day == nullptr || day->checkState() != Qt::Checked) continue;
        const QList<int> ymd = day->data(Qt::UserRole).value<QList<int>>();
        const auto* weight = qobject_cast<QSpinBox*>(days_->cellWidget(i, weight_column));
        s.days.push_back(
            {{ymd.value(0), ymd.value(1), ymd.value(2)},
             days_->item(i, folder_column)->data(Qt::UserRole).toString().toUtf8().toStdString(),
             weight ? weight->value() : 1});
    }
    const QString refused = season_.save(s);
    if (!refused.isEmpty()) QMessageBox::warning(this, windowTitle(), refused);
}

// With no offer selected the buttons do nothing.
void SeasonWindow::decide(bool same) {
    const QListWidgetItem* item = offers_->currentItem();
    if (item == nullptr) return;
    const QStringList p = item->data(Qt::UserRole).toStringList();
    const auto person = [](const QString& name, const QString& club) {
        return season::Person{name.toUtf8().toStdString(), club.toUtf8().toStdString()};
    };
    const QString refused =
        season_.decide(person(p.value(0), p.value(1)), person(p.value(2), p.value(3)), same);
    if (!refused.isEmpty()) QMessageBox::warning(this, windowTitle(), refused);
}

void SeasonWindow::add_folder() {
    const QString chosen =
        QFileDialog::getExistingDirectory(this, QStringLiteral("Папка с протоколами других дней"));
    // Cancelling the dialog returns an empty path, which is not passed on.
    if (!chosen.isEmpty()) season_.add_folder(chosen);
}

}  // namespace additions
