#include "platform/qt/shell.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

namespace platform {
namespace {

// Set and read on the UI thread only.
MessageResponder* responder = nullptr;

QString box_title() {
    return QGuiApplication::applicationDisplayName();
}

}  // namespace

void set_message_responder(MessageResponder* r) {
    responder = r;
}

void show_message(const QString& text) {
    if (responder != nullptr) {
        if (responder->on_message) responder->on_message(text);
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, box_title(), text, QMessageBox::Ok,
                    QApplication::activeWindow());
    // Texts may quote a file's contents or names: never markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

bool ask_yes_no(const QString& text) {
    if (responder != nullptr) {
        return responder->on_question ? responder->on_question(text) : true;
    }
    QMessageBox box(QMessageBox::Question, box_title(), text, QMessageBox::Yes | QMessageBox::No,
                    QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    // The program loads no translations, so the standard buttons are named here as on a Russian
    // desktop; Enter and Escape answer as before.
    box.button(QMessageBox::Yes)->setText(QStringLiteral("Да"));
    box.button(QMessageBox::No)->setText(QStringLiteral("Нет"));
    box.setDefaultButton(QMessageBox::Yes);
    // Escape and the close box answer No: the box takes No as its escape button.
    return box.exec() != QMessageBox::No;
}

void open_with_viewer(const QString& path) {
    if (responder != nullptr) {
        if (responder->on_open) responder->on_open(path);
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

QString executable_folder() {
    return QCoreApplication::applicationDirPath();
}

}  // namespace platform
