#include "common/request_options.h"

void REQUEST_OPTIONS::sink(int level, const char* text)
{
    if (level > KV_WARNING && failure_line_ != nullptr)
        failure_line_("%s", text);
    else
        KVBASE::sink(level, text);
}
