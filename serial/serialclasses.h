// The persistent classes of a serial analysis, registered by their stored names. A
// document that loads serial records calls RegisterSerialClasses once before it reads:
// the records live in a static library, whose object files (and with them the classes'
// registrations) the linker would otherwise leave out when nothing names them.
#pragma once

namespace orv {

void RegisterSerialClasses();

}  // namespace orv
