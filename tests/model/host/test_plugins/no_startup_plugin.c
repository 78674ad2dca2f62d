/* A shared object with the plug-in extension but without the start-up entry. */
__attribute__((visibility("default"))) int vxl_something_else(void) { return 1; }
