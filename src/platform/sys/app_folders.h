// Fills the block of application folders from the XDG folders of the user's account.
#pragma once

#include <string>

#include "vxl/vxl.h"

// Fills every entry (see the table in app_folders.cpp), creates the user's configuration
// folders with their parents, and makes the documents folder current when the program was
// started from a place unfit for work. With print, lists the folders on standard output.
void find_app_folders(APP_FOLDERS* block, const char* maker, const char* product, bool print);

// The folder of the shipped data files for a product name (the COMDATA entry of the block),
// for code that runs without the block, such as the USB layer inside a plug-in.
std::string shipped_data_folder(const char* product);

static_assert(sizeof(APP_FOLDERS) == 12 * APP_FOLDER_TEXT_SIZE, "APP_FOLDERS must stay twelve packed texts");
