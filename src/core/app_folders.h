/* The block of twelve folder texts that the program fills at start-up and hands unchanged to
   every plug-in. Its layout is shared with the plug-ins: twelve texts of 260 bytes (at most 259
   characters) in this order, no pointers. Every folder text ends in '/', so file names are
   appended directly. */
#pragma once

enum { APP_FOLDER_TEXT_SIZE = 260 };

typedef struct APP_FOLDERS {
    char AppExe[APP_FOLDER_TEXT_SIZE];   /* 0: the program file's folder */
    char DocsCWD[APP_FOLDER_TEXT_SIZE];  /* 1: the working folder */
    char InitCWD[APP_FOLDER_TEXT_SIZE];  /* 2: the current folder at start-up */
    char VLDATA[APP_FOLDER_TEXT_SIZE];   /* 3: the user's configuration root */
    char VCDATA[APP_FOLDER_TEXT_SIZE];   /* 4: the root that holds the shipped data */
    char VCDOCS[APP_FOLDER_TEXT_SIZE];   /* 5: the root that holds the shipped documents */
    char LOCDATA[APP_FOLDER_TEXT_SIZE];  /* 6: settings and option files */
    char COMDATA[APP_FOLDER_TEXT_SIZE];  /* 7: tables and firmware shipped with the program */
    char COMDOCS[APP_FOLDER_TEXT_SIZE];  /* 8: masks and scripts shipped with the program */
    char Desktop[APP_FOLDER_TEXT_SIZE];  /* 9: the desktop folder */
    char maker[APP_FOLDER_TEXT_SIZE];    /* 10: the maker's name */
    char product[APP_FOLDER_TEXT_SIZE];  /* 11: the product's name */
} APP_FOLDERS;

#ifdef __cplusplus
static_assert(sizeof(APP_FOLDERS) == 12 * APP_FOLDER_TEXT_SIZE, "APP_FOLDERS must stay twelve packed texts");
#endif
