// The rendered frame handed to the system: copied to the clipboard as an image, or printed on
// one page, scaled to the page with its aspect kept, at the page's top left.
#pragma once

struct KWL_PANE;
struct KWL_WINDOW;
struct UiPrinter;

// Copies the whole surface of the pane's window (not only the pane's rectangle), transparent
// pixels as black. 1 copied, 0 failed (the clipboard then is as it was).
int pane_copy_to_clipboard(const KWL_PANE& pane);

// The printed size of an image of image_width x image_height on a page of page_width x
// page_height device pixels: the page's height when the page is wider than the image's aspect,
// else its width, the other side following the aspect; truncated to whole pixels.
void print_fit(int image_width, int image_height, int page_width, int page_height, int* width, int* height);

// Prints the surface's whole image on one page of the printer, as a document named with the
// application's name. 1 printed, 0 when the printer (or its output file) could not start.
int pane_print(const KWL_WINDOW& surface, UiPrinter& printer);
