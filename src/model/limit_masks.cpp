#include "model/limit_masks.h"

#include "core/reporting.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <strings.h>

MASK_TABLE mask_table;

const LIMIT_LINE* MASK::line(int view, bool spurs) const
{
  for (int i = 0; i < lines.count(); ++i) {
    if (lines[i].view == view && (lines[i].spurs != 0) == spurs) {
      return &lines[i];
    }
  }
  return nullptr;
}

const MASK* MASK_TABLE::find(const char* name) const
{
  for (int i = 0; i < count; ++i) {
    if (strcasecmp(masks[i].name, name) == 0) {
      return &masks[i];
    }
  }
  return nullptr;
}

bool load_masks(const char* path, bool report_missing) { return mask_table.load(path, report_missing); }

bool validate_selected_masks(const MASK_TABLE& table, MASK_SLOT_NAMES names)
{
  bool emptied = false;
  for (int slot = 0; slot < MASK_SLOTS; ++slot) {
    char* name = names[slot];
    if (name[0] == '\0') {
      continue;
    }
    const bool known = std::any_of(table.masks, table.masks + table.count, [name](const MASK& m) {
      return strncasecmp(m.name, name, MASK_SLOT_NAME_SIZE - 1) == 0;
    });
    if (known) {
      VX_debug_printf("   Mask %d (%s) is valid\n", slot, name);
    } else {
      VX_debug_printf("   Mask %d (%s) no longer defined, deselecting\n", slot, name);
      name[0] = '\0';
      emptied = true;
    }
  }
  return emptied;
}

const char* selected_mask_name(MASK_SLOT_NAMES names, int slot)
{
  return names[std::clamp(slot, 0, MASK_SLOTS - 1)];
}

const MASK* find_selected_mask(const MASK_TABLE& table, MASK_SLOT_NAMES names, int slot)
{
  const char* name = selected_mask_name(names, slot);
  return name[0] == '\0' ? nullptr : table.find(name);
}

const LIMIT_LINE* find_limit_line(const MASK& mask, int view, bool xdev)
{
  for (int i = 0; i < mask.lines.count(); ++i) {
    const LIMIT_LINE& line = mask.lines[i];
    if (line.view == view || (xdev && view == 'a' && line.view == 'x')) {
      return &line;
    }
  }
  return nullptr;
}

double mask_margin_linear(const LIMIT_LINE& line, double a, double lo, double hi)
{
  double result = DBL_MAX;
  for (int i = 0; i + 1 < line.n; ++i) {
    if (a > line.x[i + 1]) {
      continue;
    }
    if (a < line.x[i]) {
      break;
    }
    const double d = line.y[i] + (a - line.x[i]) * line.slope_lin[i];
    result = std::min({result, d + lo, d - hi});
  }
  return result;
}

namespace {

// The walk shared by the deviation and noise margins; limit_at gives the line's value at b on
// segment i.
template <class LIMIT_AT>
double margin_walk(const LIMIT_LINE& line, double a, double b, double c, double e, LIMIT_AT limit_at)
{
  double result = DBL_MAX;
  for (int i = 0; i < line.n; ++i) {
    double f = DBL_MAX;
    if (line.isolated[i]) {
      const double xi = line.x[i];
      if (a != DBL_MAX) {
        if (a < xi && xi <= b && std::fabs(b - a) > 1e-20) {
          f = line.y[i] - (c + (xi - a) / (b - a) * (e - c));
        }
      } else if (std::fabs(b - xi) < 1e-6) {
        f = line.y[i] - e;
      }
    } else if (i + 1 < line.n) {
      if (b > line.x[i + 1]) {
        continue;
      }
      if (b < line.x[i]) {
        break;
      }
      f = limit_at(i) - e;
    }
    result = std::min(result, f);
  }
  return result;
}

}  // namespace

double mask_margin_loglog(const LIMIT_LINE& line, double a, double b, double c, double e)
{
  const double log_b = std::log10(b);
  return margin_walk(line, a, b, c, e, [&](int i) {
    return std::pow(10.0, (log_b - line.log_x[i]) * line.slope_loglog[i] + line.log_y[i]);
  });
}

double mask_margin_loglin(const LIMIT_LINE& line, double a, double b, double c, double e)
{
  const double log_b = std::log10(b);
  return margin_walk(line, a, b, c, e, [&](int i) {
    return (log_b - line.log_x[i]) * line.slope_logx[i] + line.y[i];
  });
}
