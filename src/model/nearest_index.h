// Binary search for the entry nearest to a value in an ascending table.
#pragma once

// The index in lo .. hi of values[] (ascending) nearest to x: an exact match, else the nearer
// neighbour, the lower index on a tie. An x beyond either end gives that end's index.
// lo must not exceed hi.
int nearest_index(const double* values, int lo, int hi, double x);
