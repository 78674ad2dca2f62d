/* The library a test plug-in needs; the tests leave it out to see the load fail. */
__attribute__((visibility("default"))) int vxl_test_dependency(void) { return 1; }
