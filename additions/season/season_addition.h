#pragma once

#include <QFutureWatcher>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <memory>

#include "season/season_job.h"
#include "season/season_store.h"

namespace board {
class BoardFace;
}  // namespace board

namespace additions {

class SeasonWindow;

// The season on the board: its menu item, its store in the protocols folder, and its standings
// computed on a worker thread, after a confirmed race of the season and when the official asks.
// The UI thread only reads the small store and shows what the worker brings.
class Season : public QObject {
    Q_OBJECT
  public:
    explicit Season(board::BoardFace& board);
    ~Season() override;

    QString folder() const;
    int32_t year() const { return year_; }
    void set_year(int32_t year);
    // The settings shown: the store's, or the folder's default once the worker brought it.
    const season::SeasonSettings& settings() const { return result_.settings; }
    const season::SeasonJobResult& result() const { return result_; }
    bool busy() const { return watcher_.isRunning(); }
    std::vector<int32_t> years();

    // Each returns why it was refused, or empty.
    QString save(const season::SeasonSettings& settings);
    QString decide(const season::Person& a, const season::Person& b, bool same);
    void add_folder(const QString& folder);

    // Hands the computation to the worker; one more runs after the current one when asked again.
    void recompute(bool write_sheets = false);
    void open_window();

    // Follows the board's race just confirmed: its season's sheets are written once the journal
    // holds the confirmation. For a season that came on after it, as for the season that saw it.
    void follow_confirmed_race();

  signals:
    void changed();

  private:
    void follow_confirmation();
    void job_done();
    season::SeasonStore* store(bool create);

    board::BoardFace& board_;
    int32_t year_;
    std::unique_ptr<season::SeasonStore> store_;
    QString store_folder_;
    QString store_fault_;
    std::vector<std::string> extra_folders_;
    QFutureWatcher<season::SeasonJobResult> watcher_;
    bool again_ = false, again_write_ = false;
    season::SeasonJobResult result_;
    QTimer confirm_wait_;
    uint64_t confirm_seq_ = 0;
    int confirm_polls_ = 0;
    QPointer<SeasonWindow> window_;
};

// Adds "Сезон…" to the board's menu; a race already confirmed on the board is followed.
Season* install_season(board::BoardFace& board);

}  // namespace additions
