/*
 * Runs runDataTool on the arguments after the program name, printing to the standard streams.
 */
#include <iostream>
#include <string>
#include <vector>

#include "app/data_tool.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    return billable::runDataTool(args, std::cout, std::cerr);
}
