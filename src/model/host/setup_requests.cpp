#include "model/host/setup_requests.h"

#include <cstdio>
#include <mutex>

bool post_setup_request(SOURCE& owner, int command, int argument, double value, const char* name) {
  std::lock_guard<std::mutex> mail(owner.mailbox_lock);
  if (!owner.setup_open) return false;
  std::snprintf(owner.mailbox_name, sizeof owner.mailbox_name, "%s", name != nullptr ? name : "");
  std::snprintf(owner.mailbox_reply, sizeof owner.mailbox_reply, "Error");
  SETUP_MAILBOX& m = owner.mailbox;
  m = SETUP_MAILBOX{};
  m.command = command;
  m.argument = command == 1 ? SETUP_REPLY_SIZE : argument;
  m.value = value;
  m.name = owner.mailbox_name;
  m.reply = owner.mailbox_reply;
  m.request_pending = 1;
  return true;
}

bool take_setup_reply(SOURCE& owner, SETUP_MAILBOX* reply) {
  std::lock_guard<std::mutex> mail(owner.mailbox_lock);
  if (!owner.mailbox.reply_ready) return false;
  if (reply != nullptr) *reply = owner.mailbox;
  return true;
}
