// The script side of the setup mailbox: posting a request into a run's owner plot and reading
// the reply the plug-in hands back. Main thread; each side copies the whole record under the
// plot's mailbox lock.
#pragma once

#include "model/source.h"

// Posts a request: command, argument and value; the parameter name (cut to the plot's buffer)
// for commands 1 and 10; the reply buffer preset "Error". False while the setup phase is closed.
bool post_setup_request(SOURCE& owner, int command, int argument, double value, const char* name);

// Copies the host's record out when the plug-in's reply is complete; false while it is not.
bool take_setup_reply(SOURCE& owner, SETUP_MAILBOX* reply);
