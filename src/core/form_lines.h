// Rows of a dialog's control table that recur, in dialog units: lines of a form and columns of
// check boxes.
#pragma once

#include "platform/ui/dialog.h"

#include <initializer_list>
#include <vector>

// Lines of a form: a caption, the field it names and, after the field, an optional unit text.
// Caption and unit sit two units below the field's top, 8 high, so the three texts share a line.
class FORM_LINES {
public:
    // Captions at caption_x, caption_width wide; fields at field_x, field_width wide unless a line
    // gives its own width; an edit field 12 high, a combo box combo_height (its table height).
    struct COLUMNS {
        int caption_x;
        int caption_width;
        int field_x;
        int field_width;
        int combo_height;
    };

    FORM_LINES(std::vector<ControlSpec>& rows, const COLUMNS& columns) : rows(rows), columns(columns) {}

    // A caption and its edit field, the field's top at y.
    FORM_LINES& edit(const char* caption, int id, int y, int width = 0, unsigned style = cs_right);
    // A caption and its combo box, the box's top at y.
    FORM_LINES& combo(const char* caption, int id, int y, int width = 0);
    // A unit text at x after the field of the last line.
    FORM_LINES& unit(const char* text, int x, int width);

private:
    FORM_LINES& line(const char* caption, const ControlSpec& field);

    std::vector<ControlSpec>& rows;
    const COLUMNS columns;
    int last_y = 0;
};

struct CHECK_BOX {
    int id;
    const char* caption;
};

// A column of check boxes at x, 10 high and `width` wide, the first at `top` and each next one
// `pitch` lower.
void add_check_column(std::vector<ControlSpec>& rows, int x, int top, int pitch, int width,
                      std::initializer_list<CHECK_BOX> boxes);
