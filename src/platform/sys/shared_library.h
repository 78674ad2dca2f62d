// Shared objects of this program's kind: the check that a file is one, and opening, looking up
// and closing it.
#pragma once

#include <string>

// True when the file is an ELF shared object of this program's class and machine.
bool is_compatible_shared_object(const char* path);

// Opens the shared object with every symbol bound at once and kept local; null with the
// loader's text in error_text when it cannot.
void* open_shared_library(const char* path, std::string& error_text);
void* shared_library_symbol(void* library, const char* name);
void close_shared_library(void* library);
