// The help file of the import windows, beside the program.
#pragma once
#include <string>

namespace orv {

// "vesku1.chm" in the program's folder (the folder of the application's help file path).
std::string ImportHelpFile();

}  // namespace orv
