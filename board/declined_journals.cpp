/*
 * Keeps the list of declined journals as strings in the user's ini settings. Both functions open
 * the settings afresh and build their strings through entry, so what one stores the other finds.
 */
#include "board/declined_journals.h"

#include <QSettings>
#include <QStringList>
#include <memory>

namespace {

const QString key = QStringLiteral("journal/declined");
// Enough for every race of many days; the oldest go first.
constexpr qsizetype kept = 200;

std::unique_ptr<QSettings> settings() {
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                       QStringLiteral("ecoboard"), QStringLiteral("ecoboard"));
}

// Entries are compared whole and never split, so spaces in a path do no harm.
QString entry(const QString& path, const QByteArray& fingerprint) {
    return QString::fromLatin1(fingerprint) + QLatin1Char(' ') + path;
}

}  // namespace

bool declined_before(const QString& path, const QByteArray& fingerprint) {
    return settings()->value(key).toStringList().contains(entry(path, fingerprint));
}

void remember_declined(const QString& path, const QByteArray& fingerprint) {
    const std::unique_ptr<QSettings> store = settings();
    QStringList list = store->value(key).toStringList();
    // Taking the entry out before appending it avoids duplicates and makes a journal declined
    // again the newest, the last to be dropped.
    list.removeAll(entry(path, fingerprint));
    list << entry(path, fingerprint);
    while (list.size() > kept) list.removeFirst();
    store->setValue(key, list);
    store->sync();
}
