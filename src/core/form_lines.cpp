#include "core/form_lines.h"

FORM_LINES& FORM_LINES::edit(const char* caption, int id, int y, int width, unsigned style)
{
    return line(caption, {id, ControlKind::edit, "", columns.field_x, y, width ? width : columns.field_width, 12, style});
}

FORM_LINES& FORM_LINES::combo(const char* caption, int id, int y, int width)
{
    return line(caption, {id, ControlKind::combo_box, nullptr, columns.field_x, y,
                          width ? width : columns.field_width, columns.combo_height});
}

FORM_LINES& FORM_LINES::unit(const char* text, int x, int width)
{
    rows.push_back({id_static, ControlKind::static_text, text, x, last_y + 2, width, 8});
    return *this;
}

FORM_LINES& FORM_LINES::line(const char* caption, const ControlSpec& field)
{
    rows.push_back({id_static, ControlKind::static_text, caption, columns.caption_x, field.y + 2, columns.caption_width, 8});
    rows.push_back(field);
    last_y = field.y;
    return *this;
}

void add_check_column(std::vector<ControlSpec>& rows, int x, int top, int pitch, int width,
                      std::initializer_list<CHECK_BOX> boxes)
{
    int y = top;
    for (const CHECK_BOX& box : boxes) {
        rows.push_back({box.id, ControlKind::check_box, box.caption, x, y, width, 10});
        y += pitch;
    }
}
