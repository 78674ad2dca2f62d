// The option store seen through the plug-in interface: the view the host reads a run's options
// from.
#pragma once

#include "core/dialog_store.h"
#include "vxl/vxl.h"

#include <vector>

class OPTION_VIEW : public VXL_STORE {
public:
    explicit OPTION_VIEW(const KVBASE& source) : VXL_STORE{}
    {
        for (const KVDLGFIELD* e = source.first(); e; e = KVBASE::next(e))
            entries.push_back(e);
        store = this;
        count = [](const VXL_STORE* v) { return static_cast<int>(self(v).entries.size()); };
        name = [](const VXL_STORE* v, int n) { return at(v, n) && at(v, n)->name ? static_cast<const char*>(at(v, n)->name) : ""; };
        value = [](const VXL_STORE* v, int n) { return at(v, n) ? at(v, n)->str() : ""; };
        label = [](const VXL_STORE* v, int n) { return at(v, n) && at(v, n)->label ? at(v, n)->label : ""; };
        type = [](const VXL_STORE* v, int n) { return at(v, n) ? static_cast<int>(at(v, n)->type) : 0; };
        id = [](const VXL_STORE* v, int n) { return at(v, n) ? at(v, n)->id : 0u; };
        flags = [](const VXL_STORE* v, int n) { return at(v, n) ? at(v, n)->flags : 0; };
    }

private:
    static const OPTION_VIEW& self(const VXL_STORE* v) { return *static_cast<const OPTION_VIEW*>(v); }
    static const KVAL* at(const VXL_STORE* v, int n)
    {
        const auto& e = self(v).entries;
        return n >= 0 && n < static_cast<int>(e.size()) ? e[static_cast<size_t>(n)] : nullptr;
    }
    std::vector<const KVAL*> entries;
};

