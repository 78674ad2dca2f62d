// A constructor tag for objects whose storage is all zero bytes already: static objects, which
// are zero before any constructor runs. Such a constructor leaves zero fields as they are, so no
// page of them is touched until it is used.
#pragma once

enum ZEROED_STORAGE { zeroed_storage };
