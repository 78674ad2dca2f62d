// A store that keeps its reports for the tests to read.
#pragma once

#include "core/kv_store.h"

#include <clocale>
#include <string>
#include <vector>

template <class T = KVAL>
struct RECORDING_STORE : KVSTORE<T> {
  std::vector<std::string> messages;
  void sink(int, const char* text) override { messages.emplace_back(text); }
};

// Switches LC_NUMERIC to a comma-decimal locale for the life of the object.
class COMMA_DECIMAL_LOCALE {
public:
  COMMA_DECIMAL_LOCALE()
  {
    previous = std::setlocale(LC_NUMERIC, nullptr);
    active = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
  }
  ~COMMA_DECIMAL_LOCALE() { std::setlocale(LC_NUMERIC, previous.c_str()); }
  bool ok() const { return active; }

private:
  std::string previous;
  bool active = false;
};
