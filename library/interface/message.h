// The library's messages (the out-of-memory message of the matrix inverse and
// the convolution failure) go to the receiver that the program installs with
// SetMessageHandler; without one they are written to standard error.
#pragma once

namespace vesku {

void ShowLibraryMessage(const char* text);

}  // namespace vesku
