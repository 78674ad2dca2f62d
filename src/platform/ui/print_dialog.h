// Printing: the print dialog, which returns the chosen printer (a printer of the system or a PDF
// file), and one-page print jobs of a drawing surface. GUI thread (calls from other threads are
// run there). Tests answer the dialog through the test hooks like any modal window.
#pragma once

#include <memory>
#include <string>

struct UiWindow;
struct UiPrinter;
namespace gfx {
class Surface;
}

struct UiPrinterDeleter {
    void operator()(UiPrinter* printer) const;
};
using UiPrinterPtr = std::unique_ptr<UiPrinter, UiPrinterDeleter>;

// Shows the print dialog for one copy, without selection, current page or page numbers; null
// when cancelled.
UiPrinterPtr ui_print_dialog(UiWindow* owner);

// The printable area of the page in device pixels.
void ui_printer_page_size(const UiPrinter& printer, int* width, int* height);
// The printer's name, or the output file when it prints to a file.
std::string ui_printer_name(const UiPrinter& printer);

// Prints one page: the whole surface scaled to width x height device pixels with its top-left
// corner at the page's. False when the job could not start (no such printer, a file that cannot
// be written) or did not finish.
bool ui_print_surface(UiPrinter& printer, const char* document_name, const gfx::Surface& surface, int width,
                      int height);
