// A window of the program's own that shows an HTML or Markdown document, for when the desktop has
// no opener: its links lead to other pages and to headings, its title names the page shown and
// its Back button (or Alt+Left) goes back to the page or place shown before.
#pragma once

struct UiWindow;

// Shows the file in a document window over the owner, reusing the one already open, and brings
// it to the front. GUI thread. False, nothing shown, when the file cannot be read.
bool ui_show_document(UiWindow* owner, const char* html_path);

// For tests, on the GUI thread: the plain text the document window shows and its title (empty
// while none is open); the line at the top of its view.
const char* ui_document_window_text();
const char* ui_document_window_title();
const char* ui_document_window_top_line();
// Clicks the first place the window shows the text, as the mouse does; false when it shows none.
bool ui_document_window_click(const char* text);
// Goes back as the Back button does, or by the key Alt+Left.
void ui_document_window_back(bool by_key);
