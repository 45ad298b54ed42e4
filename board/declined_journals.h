#pragma once

#include <QByteArray>
#include <QString>

// Journals the operator declined where they could not be set aside under another name (a
// read-only folder): kept in the user's settings, so the same question does not come back at
// every start. A journal is the same while its path and bytes are.
bool declined_before(const QString& path, const QByteArray& fingerprint);
void remember_declined(const QString& path, const QByteArray& fingerprint);
