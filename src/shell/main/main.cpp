// varnex64: the program's entry point.
#include "shell/startup.h"

#include <string>
#include <vector>

int main(int argc, char** argv)
{
    return varnex_main(std::vector<std::string>(argv + 1, argv + argc));
}
