#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "web/server_core.h"

namespace web::server {

// A judge's page on its socket: its boats and the race pushed to it, round trips timed to learn
// its clock, its taps carried to the program's clock and reported. All on the server's thread.
void open_judge_socket(beast::tcp_stream&& stream, LiveServer::Impl& server, ClientSlot&& slot,
                       std::shared_ptr<JudgeState> judge, const Request& request);
// The newest race for the page; it replaces one not yet sent.
void send_state(JudgeSocket& page, const std::shared_ptr<const std::string>& state);
// One message, after those before it.
void send_message(JudgeSocket& page, std::string message);
// The link was revoked ("revoked") or taken over ("taken_over"): the page is told, then closed.
void end_page(JudgeSocket& page, std::string_view why);

}  // namespace web::server
