// The option store of an acquisition request as a dialog found it, put back when the user cancels
// the dialog: whatever the dialog changed meanwhile (the unit it chose, the fields the user
// edited, defaults restored) leaves no trace.
#pragma once

#include "core/dialog_store.h"

class OPTION_SNAPSHOT {
public:
    explicit OPTION_SNAPSHOT(const KVBASE& store);

    // Every entry of the store takes its saved text again (an entry keeps its binding, so a typed
    // record bound to the store follows), an entry added since is removed and one removed since
    // comes back.
    void restore(KVBASE& store) const;

private:
    KVBASE saved;
};
