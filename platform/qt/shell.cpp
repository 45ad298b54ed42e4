#include "platform/qt/shell.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QUrl>

namespace platform {
namespace {

// Set and read on the UI thread only.
MessageResponder* responder = nullptr;

}  // namespace

QString message_title() {
    return QStringLiteral("Сообщение");
}

QString question_title() {
    return QStringLiteral("Вопрос");
}

void set_message_responder(MessageResponder* r) {
    responder = r;
}

void show_message(const QString& text) {
    if (responder != nullptr) {
        if (responder->on_message) responder->on_message(text);
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, message_title(), text, QMessageBox::Ok,
                    QApplication::activeWindow());
    // Texts may quote a file's contents or names: never markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void show_notice(const QString& text) {
    if (responder != nullptr) {
        if (responder->on_message) responder->on_message(text);
        return;
    }
    // A modal box opening while a key is on its way drops the key: Qt refuses input to a window
    // that a modal one blocks, before any filter of the application sees it.
    auto* box = new QMessageBox(QMessageBox::NoIcon, message_title(), text, QMessageBox::Ok,
                                QApplication::activeWindow());
    box->setTextFormat(Qt::PlainText);
    box->setWindowModality(Qt::NonModal);
    box->setAttribute(Qt::WA_ShowWithoutActivating);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->show();
}

bool ask_yes_no(const QString& text) {
    if (responder != nullptr) {
        return responder->on_question ? responder->on_question(text) : true;
    }
    QMessageBox box(QMessageBox::Question, question_title(), text,
                    QMessageBox::Yes | QMessageBox::No, QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    // Named here too, so the answers are Russian even where Qt's translations are not installed;
    // Enter and Escape answer as before.
    box.button(QMessageBox::Yes)->setText(QStringLiteral("Да"));
    box.button(QMessageBox::No)->setText(QStringLiteral("Нет"));
    box.setDefaultButton(QMessageBox::Yes);
    // Escape and the close box answer No: the box takes No as its escape button.
    return box.exec() != QMessageBox::No;
}

void open_with_viewer(const QString& path, std::function<void()> failed) {
    if (responder != nullptr) {
        if (responder->on_open) responder->on_open(path);
        if (failed && responder->viewer_fails && responder->viewer_fails(path)) failed();
        return;
    }
#ifdef _WIN32
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)) && failed) failed();
#else
    // The opener's exit status is the only word of a missing handler. Without a parent: a viewer
    // the opener still waits on outlives the board (a QProcess destroyed at exit kills it).
    auto* opener = new QProcess;
    opener->setProgram(QStringLiteral("xdg-open"));
    opener->setArguments({path});
    opener->setStandardOutputFile(QProcess::nullDevice());
    opener->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(opener, &QProcess::finished, opener,
                     [opener, failed](int code, QProcess::ExitStatus status) {
                         if ((status != QProcess::NormalExit || code != 0) && failed) failed();
                         opener->deleteLater();
                     });
    QObject::connect(opener, &QProcess::errorOccurred, opener,
                     [opener, failed](QProcess::ProcessError error) {
                         if (error != QProcess::FailedToStart) return;
                         if (failed) failed();
                         opener->deleteLater();
                     });
    opener->start();
#endif
}

QString executable_folder() {
    return QCoreApplication::applicationDirPath();
}

}  // namespace platform
