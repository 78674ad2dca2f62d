// The channel limits a run's state machine holds its inputs to. Each request keeps its own, so
// a later request cannot change those of a run already going.
#pragma once

struct INPUT_LIMITS {
    double min_input_dbm = -10.0;
    double max_level_change_db = 3.0;
    double min_input_hz = 400000.0;
    double max_input_hz = 33000000.0;
};
