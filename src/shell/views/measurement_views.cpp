#include "shell/views/measurement_views.h"

const MEASUREMENT_VIEW measurement_views[MEASUREMENT_VIEW_COUNT] = {
    {'a', "&Allan deviation \t a", 0x8, FAMILY_DEVIATION, AXIS_LOG, AXIS_LOG},
    {'m', "&Modified Allan deviation \t m", 0x10, FAMILY_DEVIATION, AXIS_LOG, AXIS_LOG},
    {'h', "&Hadamard deviation \t h", 0x40, FAMILY_DEVIATION, AXIS_LOG, AXIS_LOG},
    {'t', "&Time deviation \t t", 0x20, FAMILY_DEVIATION, AXIS_LOG, AXIS_LOG},
    {'M', "&MTIE \t M", 0x80, FAMILY_DEVIATION, AXIS_LOG, AXIS_LOG},
    {'p', "Phase difference (&Unwrapped) \t p", 0x2, FAMILY_PHASE_FREQUENCY, AXIS_LINEAR, AXIS_LINEAR},
    {'w', "&Phase difference (Original)\t w", 0x4, FAMILY_PHASE_FREQUENCY, AXIS_LINEAR, AXIS_LINEAR},
    {'f', "&Frequency difference\t f", 0x1, FAMILY_PHASE_FREQUENCY, AXIS_LINEAR, AXIS_LINEAR},
    {'F', "Frequency &spectrum \t F", 0x10000, FAMILY_SPECTRUM, AXIS_LINEAR, AXIS_LINEAR},
    {'P', "&Phase noise \t P", 0x40000, FAMILY_PHASE_NOISE, AXIS_LOG, AXIS_LINEAR},
    {'A', "&AM noise \t A", 0x20000, FAMILY_AM_NOISE, AXIS_LOG, AXIS_LINEAR},
};

const MEASUREMENT_VIEW* find_measurement_view(int letter)
{
    for (const MEASUREMENT_VIEW& view : measurement_views)
        if (view.letter == letter)
            return &view;
    return nullptr;
}

namespace {

// The view whose properties a letter has: the cross-ADEV mask kind 'x' shares those of 'a'.
const MEASUREMENT_VIEW* view_properties(int letter)
{
    return find_measurement_view(letter == 'x' ? 'a' : letter);
}

}  // namespace

uint32_t measurement_flag(int letter)
{
    const MEASUREMENT_VIEW* view = view_properties(letter);
    return view ? view->flag : 0;
}

int measurement_family(int letter)
{
    const MEASUREMENT_VIEW* view = view_properties(letter);
    return view ? view->family : FAMILY_NONE;
}

int measurement_x_axis(int letter)
{
    const MEASUREMENT_VIEW* view = view_properties(letter);
    return view ? view->x_axis : AXIS_UNKNOWN;
}

int measurement_y_axis(int letter)
{
    const MEASUREMENT_VIEW* view = view_properties(letter);
    return view ? view->y_axis : AXIS_UNKNOWN;
}

bool is_noise_view(int letter)
{
    return letter == 'P' || letter == 'A';
}
