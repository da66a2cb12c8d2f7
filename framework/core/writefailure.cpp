/*
 * Adds FileSaveErrorMessage's text for err on a new line, unless err is 0 or that text is empty or
 * only the generic failed-save message.
 */
#include "framework/core/writefailure.h"

#include "framework/core/document.h"

namespace orv {

std::string WriteFailureMessage(const std::string& commandMessage, int err, const std::string& path) {
    if (err == 0) return commandMessage;
    const std::string cause = FileSaveErrorMessage(err, path);
    if (cause.empty() || cause == CDocument::kMsgFailedToSave) return commandMessage;
    return commandMessage + "\n" + cause;
}

}  // namespace orv
