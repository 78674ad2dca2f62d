// A window of the program's own that shows an HTML document, for when the desktop has no opener.
#pragma once

struct UiWindow;

// Shows the HTML file in a document window over the owner, reusing the one already open, and
// brings it to the front. GUI thread. False, nothing shown, when the file cannot be read.
bool ui_show_document(UiWindow* owner, const char* html_path);

// The plain text the document window shows; empty while none is open. For tests.
const char* ui_document_window_text();
