// Flattening regions of a noise trace: a selected region becomes a "(Flattened)" entry of the
// plot's PM or AM spur table, which the noise traces draw flat; the last one can be undone and
// all can be restored. Main thread.
#pragma once

class SOURCE;

void flatten_noise_region();
void restore_flattened_regions();
// Undo in a noise view: removes the last flattened region while it is still the last entry.
void undo_noise_flatten(SOURCE& plot);
